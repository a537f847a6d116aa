// The commands of dawnrun: one row each, from which the dispatch, the usage lines, the help
// texts and the bash completion are all made, so the four cannot disagree.
//
// Adding a command is one row in CommandTable.cpp plus its function in Commands.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CommandLineArgs;

// What the shell completion offers for a word.
enum class Completion {
    Nothing,
    ListKind,    // startup or quick
    MenuKind,    // quick or main
    Program,     // a command in PATH or a path
    Path,        // any path
    KeyOfList,   // a key of the list named by the first positional word
    QuickKey,    // a key of the quick-launch list
    StartupKey,  // a key of the start-up list
    CommandName, // a dawnrun command
    EntryOption, // an entry option with its values: "--wait window", "once"...
};

struct OperandRule {
    const char* name; // placeholder in the usage line: "NAME", "startup|quick"
    bool optional = false;
    Completion completion = Completion::Nothing;
    // One word of shell text that people tend to give as several: the error then hints at
    // quoting.
    bool freeText = false;
    // The last operand only: it takes every word that is left (at least one unless optional).
    bool repeats = false;
    // This word and every one after it are taken as they are, dashes and all: the command's
    // options end here (add's PATH, the entry options).
    bool verbatim = false;
};

struct OptionRule {
    const char* name;  // "--force"
    const char* value; // the value's placeholder ("N"), or nullptr for a flag
    const char* help;  // one line, shown under the command's help
    // The positional words the command takes instead of its own when this option is given
    // (an option that brings what they would say); nullptr when they stay the same.
    const std::vector<OperandRule>* operands = nullptr;
    // Taken as any other, but shown in no help and offered by no completion: an aid for
    // tests and benchmarks, not for users.
    bool hidden = false;
};

using CommandFunction = int (*)(const CommandLineArgs&);

struct CommandRule {
    const char* name;
    std::vector<OperandRule> operands; // optional ones last
    std::vector<OptionRule> options;
    const char* text; // the help text below the usage line
    CommandFunction run;
};

// The first position where the entry options may begin: their own, or that of the optional
// operands right before them (add's PARAMETER, the NAME of its desktop forms); nullopt for a
// command that takes none.
std::optional<size_t> EntryOptionsFrom(const std::vector<OperandRule>& rules);

const std::vector<CommandRule>& AllCommands();
// nullptr when there is no such command.
const CommandRule* FindCommand(const std::string& name);
