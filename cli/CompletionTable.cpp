#include "cli/CompletionTable.h"

#include <optional>

const char* CompletionWord(Completion completion) {
    switch (completion) {
    case Completion::Nothing:
        return "none";
    case Completion::ListKind:
        return "list";
    case Completion::MenuKind:
        return "menu";
    case Completion::Program:
        return "program";
    case Completion::Path:
        return "path";
    case Completion::KeyOfList:
        return "key";
    case Completion::QuickKey:
        return "quickkey";
    case Completion::StartupKey:
        return "startupkey";
    case Completion::EntryOption:
        return "option";
    case Completion::CommandName:
        return "command";
    }
    return "none";
}

void AppendWord(std::string& words, const char* word) {
    if (!words.empty())
        words += ' ';
    words += word;
}

std::string CommandNames() {
    std::string names;
    for (const CommandRule& command : AllCommands())
        AppendWord(names, command.name);
    return names;
}

OperandWords DescribeOperands(const std::vector<OperandRule>& rules) {
    OperandWords words;
    for (size_t at = 0; at < rules.size(); ++at) {
        AppendWord(words.completions, CompletionWord(rules[at].completion));
        if (rules[at].verbatim && words.verbatim.empty())
            words.verbatim = std::to_string(at);
    }
    std::optional<size_t> entryOptionsFrom = EntryOptionsFrom(rules);
    if (entryOptionsFrom)
        words.entryFrom = std::to_string(*entryOptionsFrom);
    return words;
}

OptionWords DescribeOptions(const std::vector<OptionRule>& options) {
    OptionWords words;
    for (const OptionRule& option : options) {
        if (!option.hidden) {
            AppendWord(words.offered, option.name);
            words.offeredRules.push_back(&option);
        }
        if (option.value)
            AppendWord(words.valued, option.name);
        if (option.operands) {
            AppendWord(words.forms, option.name);
            words.formRules.push_back(&option);
        }
    }
    return words;
}

namespace {

std::string OperandAssignments(const std::vector<OperandRule>& rules, const std::string& indent) {
    OperandWords words = DescribeOperands(rules);
    return indent + "operands=(" + words.completions + ")\n" + indent +
           "verbatim=" + words.verbatim + "\n" + indent + "entry_from=" + words.entryFrom + "\n";
}

} // namespace

std::string ShellTableFunction() {
    std::string text = "# The options and positional words of each command; $2, an option that\n"
                       "# brings positional words of its own, picks those.\n"
                       "_dawnrun_table() {\n"
                       "    case $1 in\n";
    for (const CommandRule& command : AllCommands()) {
        const OptionWords words = DescribeOptions(command.options);
        text += "    " + std::string(command.name) + ")\n";
        text += "        options=\"" + words.offered + "\"\n";
        text += "        valued=\"" + words.valued + "\"\n";
        text += "        forms=\"" + words.forms + "\"\n";
        for (const OptionRule* form : words.formRules)
            text += "        [[ ${2:-} == " + std::string(form->name) + " ]] && {\n" +
                    OperandAssignments(*form->operands, "            ") +
                    "            return 0\n"
                    "        }\n";
        text += OperandAssignments(command.operands, "        ");
        text += "        ;;\n";
    }
    text += "    *) return 1 ;;\n"
            "    esac\n"
            "}\n";
    return text;
}
