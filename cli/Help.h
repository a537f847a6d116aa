// The usage lines and help texts of dawnrun and its commands, made from the command table.
#pragma once

#include <string>

#include "cli/CommandTable.h"

inline constexpr const char* DAWNRUN_VERSION_TEXT = "dawnrun 0.3";

// "dawnrun list [--json] startup|quick" and the like; with `form`, the form that option of
// the command gives.
std::string UsageLine(const CommandRule& command, const OptionRule* form = nullptr);
// The full help of one command.
std::string HelpText(const CommandRule& command);
// The help of dawnrun itself.
std::string OverviewText();
