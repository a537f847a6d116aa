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
        std::string options, valued, forms, formTests;
        for (const OptionRule& option : command.options) {
            // A hidden option is not offered, but its value is still known for one.
            if (!option.hidden)
                AppendWord(options, option.name);
            if (option.value)
                AppendWord(valued, option.name);
            if (option.operands) {
                AppendWord(forms, option.name);
                formTests += "        [[ ${2:-} == " + std::string(option.name) + " ]] && {\n" +
                             OperandAssignments(*option.operands, "            ") +
                             "            return 0\n"
                             "        }\n";
            }
        }
        text += "    " + std::string(command.name) + ")\n";
        text += "        options=\"" + options + "\"\n";
        text += "        valued=\"" + valued + "\"\n";
        text += "        forms=\"" + forms + "\"\n";
        text += formTests + OperandAssignments(command.operands, "        ");
        text += "        ;;\n";
    }
    text += "    *) return 1 ;;\n"
            "    esac\n"
            "}\n";
    return text;
}
