// The help texts of dawnrun and its commands.
#pragma once

#include <string>

inline constexpr const char* DAWNRUN_VERSION_TEXT = "dawnrun 0.3";

bool IsCommand(const std::string& command);
// "dawnrun list startup|quick [--json]" and the like.
std::string UsageLine(const std::string& command);
// The full help of one command, or of dawnrun itself for "".
std::string HelpText(const std::string& command);
