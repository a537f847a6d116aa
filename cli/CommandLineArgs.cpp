#include "cli/CommandLineArgs.h"

#include "cli/Help.h"

CommandLineArgs::CommandLineArgs(const std::string& command, const std::vector<std::string>& words,
                                 const std::set<std::string>& flags,
                                 const std::set<std::string>& valueOptions)
    : command(command) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && flags.count(word)) {
            present.insert(word);
        } else if (!optionsEnded && valueOptions.count(word)) {
            if (i + 1 == words.size())
                UsageError(word + " needs a value");
            present.insert(word);
            values[word] = words[++i];
        } else {
            operands.push_back(word);
        }
    }
}

const std::string* CommandLineArgs::GetValue(const std::string& option) const {
    auto found = values.find(option);
    return found == values.end() ? nullptr : &found->second;
}

void CommandLineArgs::RequireOperands(size_t min, size_t max) const {
    if (operands.size() < min)
        UsageError("missing arguments");
    if (operands.size() > max)
        UsageError("too many arguments");
}

void CommandLineArgs::UsageError(const std::string& what) const {
    throw CliError(EXIT_USAGE, what + "; usage: " + UsageLine(command));
}
