// The words of one dawnrun command, parsed against its row of the command table, and the two
// ways a command ends early.
//
// Options are recognised only before the first positional word, and "--" ends them: every
// later word is taken as it is, so any parameter (one starting with a dash, "--force",
// "-h") can be given.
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
    const std::string* GetValue(const std::string& option) const;
    const Words& GetOperands() const { return operands; }
    // The optional operand at `index`, or "" when it was not given.
    std::string GetOperand(size_t index) const;

    [[noreturn]] void UsageError(const std::string& what) const;
    // The usage error for the positional word at `index`, the first one too many.
    [[noreturn]] void TooMany(size_t index) const;

private:
    const OptionRule* FindOption(const std::string& word) const;
    // The option given that brings positional words of its own, if any, and the positional
    // words that hold.
    const OptionRule* FormOption() const;
    const std::vector<OperandRule>& OperandRules() const;
    void CheckOperandCount() const;

    const CommandRule* command;
    bool help = false;
    bool dashes = false;
    std::set<std::string> present;
    std::map<std::string, std::string> values;
    Words operands;
};
