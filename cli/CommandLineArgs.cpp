/*
 * Sorts the words after a command into options, option values and operands by its CommandRule, and
 * throws a CliError with the usage line when they do not fit. The constructor reads all words
 * first and counts operands afterwards, because an option given may bring its own operand rules in
 * place of the command's.
 */
#include "cli/CommandLineArgs.h"

#include "cli/Help.h"
#include "core/Translation.h"

namespace {

// A lone "-" is an operand; "--" passes this test and is handled by the constructor.
bool LooksLikeOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

bool IsHelpOption(const std::string& word) {
    return word == "--help" || word == "-h";
}

// The words as one shell word in single quotes, as the user would have to type it.
std::string Quoted(const Words& words, size_t from) {
    std::string joined;
    for (size_t i = from; i < words.size(); ++i) {
        joined += i > from ? " " : "";
        // A quote inside the text closes the quoting, adds an escaped quote and reopens it: it's
        // becomes 'it'\''s'.
        for (char c : words[i])
            joined += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return "'" + joined + "'";
}

} // namespace

// Keeps a pointer to the rule, which must outlive this object.
CommandLineArgs::CommandLineArgs(const CommandRule& command, const Words& words)
    : command(&command) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // After the first operand everything is an operand, even words with dashes or a later
        // "--".
        if (optionsEnded || !LooksLikeOption(word)) {
            optionsEnded = true;
            operands.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
            dashes = true;
        } else if (IsHelpOption(word)) {
            help = true;
        } else if (const OptionRule* option = FindOption(word)) {
            present.insert(option->name);
            if (option->value) {
                if (i + 1 == words.size())
                    UsageError(os::TrFormat("%s needs a value (%s)", word.c_str(), option->value));
                // Takes the next word whatever it looks like; a repeated option keeps its last
                // value.
                values[option->name] = words[++i];
            }
        } else {
            UsageError(os::TrFormat("unknown option %s", word.c_str()));
        }
    }
    // With help asked for, missing operands are no error, but unknown options still are.
    if (!help)
        CheckOperandCount();
}

const OptionRule* CommandLineArgs::FindOption(const std::string& word) const {
    for (const OptionRule& option : command->options) {
        if (word == option.name)
            return &option;
    }
    return nullptr;
}

const std::string* CommandLineArgs::GetValue(const std::string& option) const {
    auto found = values.find(option);
    return found == values.end() ? nullptr : &found->second;
}

std::string CommandLineArgs::GetOperand(size_t index) const {
    return index < operands.size() ? operands[index] : std::string();
}

// The first match in table order wins, not the first typed.
const OptionRule* CommandLineArgs::FormOption() const {
    for (const OptionRule& option : command->options) {
        if (option.operands && Has(option.name))
            return &option;
    }
    return nullptr;
}

const std::vector<OperandRule>& CommandLineArgs::OperandRules() const {
    const OptionRule* form = FormOption();
    return form ? *form->operands : command->operands;
}

void CommandLineArgs::CheckOperandCount() const {
    const std::vector<OperandRule>& rules = OperandRules();
    // Starts after the operands given: with one operand and two required rules, the second is
    // reported missing.
    for (size_t i = operands.size(); i < rules.size(); ++i) {
        if (!rules[i].optional)
            UsageError(os::TrFormat("missing %s", rules[i].name));
    }
    bool repeats = !rules.empty() && rules.back().repeats;
    if (operands.size() > rules.size() && !repeats)
        TooMany(rules.size());
}

void CommandLineArgs::TooMany(size_t index) const {
    const std::vector<OperandRule>& rules = OperandRules();
    const std::string& extra = operands[index];
    // With operands a, b, c and two rules, the second being free text, index is 2 and the message
    // suggests 'b c'.
    if (index > 0 && index <= rules.size() && rules[index - 1].freeText)
        UsageError(os::TrFormat("%s is one word: put it in quotes, as in %s", rules[index - 1].name,
                                Quoted(operands, index - 1).c_str()));
    if (FindOption(extra) || IsHelpOption(extra))
        UsageError(
            os::TrFormat("%s is an option: options go before the positional words", extra.c_str()));
    UsageError(os::TrFormat("unexpected word '%s'", extra.c_str()));
}

// Always throws; TooMany and the constructor rely on it not returning.
void CommandLineArgs::UsageError(const std::string& what) const {
    throw CliError(EXIT_USAGE, what + os::Tr("; usage: ") + UsageLine(*command, FormOption()));
}
