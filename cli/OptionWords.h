// Entry options on the dawnrun command line: the "--wait window --timeout 20" flags of
// `add`, the words of `set` and `unset`, and the options in `list --json`.
#pragma once

#include <string>

#include "cli/CommandLineArgs.h"
#include "cli/Commands.h"
#include "launch/EntryOptions.h"

// Takes every option flag (and its values) out of `words`, up to a "--", into the options.
// Usage errors name the bad option.
EntryOptions TakeOptionFlags(const std::string& command, Words& words);

// Applies option words ("wait bus NAME", "--once"...) in order; usage errors name the bad one.
void ApplyOptionOperands(const CommandLineArgs& args, EntryOptions& options, const Words& words);

// The options as one JSON object: {"wait": "bus", "target": "org.x", "timeout": 20, ...}.
std::string OptionsJson(const EntryOptions& options);
