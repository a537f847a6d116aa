// The words of one dawnrun command, parsed against its row of the command table, and the two
// ways a command ends early.
//
// Options are recognised anywhere before "--", which ends them, as most tools do: "list
// startup --json" is "list --json startup". The words of an entry are the exception: from
// add's PATH on, and from the entry options of set and unset on, every word is taken as it
// is, so any path or parameter (one starting with a dash, "--force", "-h") can be given.
// After "--", every word is taken as it is.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CommandTable.h"

// Ends the command: `status` 1 for a refusal or failure, 2 for a usage error. The message is
// printed as one line "dawnrun: MESSAGE" on stderr.
class CliError : public std::runtime_error {
public:
    CliError(int status, const std::string& message)
        : std::runtime_error(message), status(status) {}
    int GetStatus() const { return status; }

private:
    int status;
};

constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;

using Words = std::vector<std::string>;

class CommandLineArgs {
public:
    // Throws a usage error for an unknown option, a missing value and a positional word
    // too many or too few. "--help" or "-h" among the options asks for help instead, which
    // WantsHelp() tells; the positional words are then not checked.
    CommandLineArgs(const CommandRule& command, const Words& words);

    const CommandRule& GetCommand() const { return *command; }
    bool WantsHelp() const { return help; }
    // True when "--" ended the options: every positional word is then taken as it is.
    bool DashesGiven() const { return dashes; }
    bool Has(const std::string& option) const { return present.count(option) != 0; }
    // True for an option of the command, "--help" and "-h" included.
    bool IsOptionOfCommand(const std::string& word) const;
    const std::string* GetValue(const std::string& option) const;
    const Words& GetOperands() const { return operands; }
    // The optional operand at `index`, or "" when it was not given.
    std::string GetOperand(size_t index) const;

    [[noreturn]] void UsageError(const std::string& what) const;
    // The usage error for the positional word at `index`, the first one too many.
    [[noreturn]] void TooMany(size_t index) const;
    // The usage error for an option of the command among the words taken as they are.
    [[noreturn]] void OptionTooLate(const std::string& option) const;

private:
    // When `word`, the next positional word, begins the words taken as they are: the
    // placeholder of the operand it is ("PATH", "OPTION..."); else nullptr.
    const char* OptionsEndAt(const std::string& word) const;
    // Takes the option at words[at] and its value, moving `at` past it.
    void TakeOption(const Words& words, size_t& at);
    const OptionRule* FindOption(const std::string& word) const;
    // The option given that brings positional words of its own, if any, and the positional
    // words that hold.
    const OptionRule* FormOption() const;
    const std::vector<OperandRule>& OperandRules() const;
    void CheckOperandCount() const;

    const CommandRule* command;
    bool help = false;
    bool dashes = false;
    // Where the options ended: "'--'" or the placeholder of the first word taken as it is;
    // nullptr while they have not.
    const char* optionsEndedAt = nullptr;
    std::set<std::string> present;
    std::map<std::string, std::string> values;
    Words operands;
};
