// The arguments of one dawnrun command, and the two ways a command ends early.
//
// Only the flags a command declares are flags; every other word is an operand, so a program
// parameter such as "-c 'echo hi'" needs no quoting. "--" makes every later word an operand.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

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

class CommandLineArgs {
public:
    // `flags` take no value, `valueOptions` take the next word.
    CommandLineArgs(const std::string& command, const std::vector<std::string>& words,
                    const std::set<std::string>& flags,
                    const std::set<std::string>& valueOptions = {});

    const std::string& GetCommand() const { return command; }
    bool Has(const std::string& flag) const { return present.count(flag) != 0; }
    const std::string* GetValue(const std::string& option) const;
    const std::vector<std::string>& GetOperands() const { return operands; }

    // Usage errors unless the operand count is within [min, max].
    void RequireOperands(size_t min, size_t max) const;
    [[noreturn]] void UsageError(const std::string& what) const;

private:
    std::string command;
    std::set<std::string> present;
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
};
