/*
 * Sorts the words of a command into options, option values and positional words, going by that
 * command's row in the table, and throws when they do not fit. The constructor does it in one pass
 * from left to right. What a word may be depends on those before it: the count of positional words
 * so far picks its rule, and an option such as --desktop swaps in other rules. Once optionsEndedAt
 * is set, all remaining words are positional.
 */
#include "cli/CommandLineArgs.h"

#include "cli/Help.h"
#include "cli/OptionWords.h"
#include "core/Translation.h"

namespace {

bool LooksLikeOption(const std::string& word) {
    // A lone "-" is a positional word, as import needs it for standard input; "-5" counts as an
    // option and is refused as unknown unless the options have ended.
    return word.size() > 1 && word[0] == '-';
}

bool IsHelpOption(const std::string& word) {
    return word == "--help" || word == "-h";
}

// The rule of the positional word at `index`: the last one takes every word that is left
// when it repeats.
const OperandRule* RuleAt(const std::vector<OperandRule>& rules, size_t index) {
    if (index < rules.size())
        return &rules[index];
    return !rules.empty() && rules.back().repeats ? &rules.back() : nullptr;
}

// The words as one shell word in single quotes, as the user would have to type it.
std::string Quoted(const Words& words, size_t from) {
    std::string joined;
    for (size_t i = from; i < words.size(); ++i) {
        joined += i > from ? " " : "";
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        for (char c : words[i])
            joined += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return "'" + joined + "'";
}

} // namespace

CommandLineArgs::CommandLineArgs(const CommandRule& command, const Words& words)
    : command(&command) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Asked before the test for "--", so a "--" in the place of add's PATH is stored as the
        // PATH and leaves `dashes` false.
        if (!optionsEndedAt)
            optionsEndedAt = OptionsEndAt(word);
        if (!optionsEndedAt && word == "--") {
            optionsEndedAt = "'--'";
            dashes = true;
        } else if (optionsEndedAt || !LooksLikeOption(word)) {
            operands.push_back(word);
        } else {
            TakeOption(words, i);
        }
    }
    if (!help)
        CheckOperandCount();
}

const char* CommandLineArgs::OptionsEndAt(const std::string& word) const {
    const std::vector<OperandRule>& rules = OperandRules();
    size_t index = operands.size();
    // In "add quick Web --force" the last word has index 2, which is PATH and verbatim, so it
    // becomes the PATH and not an option.
    if (const OperandRule* rule = RuleAt(rules, index); rule && rule->verbatim)
        return rule->name;
    // An entry option may stand for the optional words before the entry options, as the
    // --desktop forms' NAME: "add --desktop ID startup --wait window".
    std::optional<size_t> entryOptionsFrom = EntryOptionsFrom(rules);
    if (entryOptionsFrom && index >= *entryOptionsFrom && IsEntryOptionFlag(word) &&
        !IsOptionOfCommand(word))
        return rules.back().name; // the entry options, which take every word left
    return nullptr;
}

void CommandLineArgs::TakeOption(const Words& words, size_t& at) {
    const std::string& word = words[at];
    if (IsHelpOption(word)) {
        help = true;
    } else if (const OptionRule* option = FindOption(word)) {
        // Recorded before the value is checked, so that a bare "add --desktop" already passes the
        // --desktop form to UsageLine.
        present.insert(option->name);
        if (option->value) {
            if (at + 1 == words.size())
                UsageError(os::TrFormat("%s needs a value (%s)", word.c_str(), option->value));
            // The next word is the value whatever it looks like, even "--" or another option.
            // Advancing `at` moves the constructor's loop index; a repeated option keeps its last
            // value.
            values[option->name] = words[++at];
        }
    } else {
        UsageError(os::TrFormat("unknown option %s", word.c_str()));
    }
}

bool CommandLineArgs::IsOptionOfCommand(const std::string& word) const {
    return IsHelpOption(word) || FindOption(word);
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
    // Also nullptr for a flag that was given, since only options with a value are stored here;
    // Has() answers for flags.
    return found == values.end() ? nullptr : &found->second;
}

std::string CommandLineArgs::GetOperand(size_t index) const {
    return index < operands.size() ? operands[index] : std::string();
}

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
    // With "add quick Web prog a b" and index 4, the rule before is PARAMETER, which is free text,
    // so the message suggests typing 'a b'. This goes ahead of the test for a late option.
    if (index > 0 && index <= rules.size() && rules[index - 1].freeText)
        UsageError(os::TrFormat("%s is one word: put it in quotes, as in %s", rules[index - 1].name,
                                Quoted(operands, index - 1).c_str()));
    // Reached by "list -- startup --json": --json is operand 1, and the message says that options
    // go before '--'.
    if (IsOptionOfCommand(extra))
        OptionTooLate(extra);
    UsageError(os::TrFormat("unexpected word '%s'", extra.c_str()));
}

void CommandLineArgs::OptionTooLate(const std::string& option) const {
    UsageError(os::TrFormat("%s is an option: options go before %s", option.c_str(),
                            optionsEndedAt ? optionsEndedAt : "'--'"));
}

void CommandLineArgs::UsageError(const std::string& what) const {
    throw CliError(EXIT_USAGE, what + os::Tr("; usage: ") + UsageLine(*command, FormOption()));
}
