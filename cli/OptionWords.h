// Entry options on the dawnrun command line: the "--wait window --timeout 20" flags after
// `add`'s positional words, the words of `set` and `unset`, and the options in `list --json`.
#pragma once

#include <string>

#include "cli/CommandLineArgs.h"
#include "cli/Commands.h"
#include "launch/EntryOptions.h"

// True for an entry option as `add` takes it: "--wait", "--once"...
bool IsEntryOptionFlag(const std::string& word);

// The operands of `add` from index `first` on: one optional positional word (the PARAMETER
// after PATH, or the NAME of the desktop forms), unless the first of them is an option flag
// (and no "--" ended the options), and then option flags with their values. Usage errors
// name the bad option.
EntryOptions TrailingOptionFlags(const CommandLineArgs& args, size_t first, std::string& word);

// Applies option words ("wait bus NAME", "--once"...) in order; usage errors name the bad one.
void ApplyOptionOperands(const CommandLineArgs& args, EntryOptions& options, const Words& words);

// The options as one JSON object: {"wait": "bus", "target": "org.x", "timeout": 20, ...}.
std::string OptionsJson(const EntryOptions& options);
