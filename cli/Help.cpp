#include "cli/Help.h"

#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "core/Translation.h"

namespace {

std::string OptionUsage(const OptionRule& option) {
    return option.value ? std::string(option.name) + " " + option.value : option.name;
}

// The command's own form, or the form of `form`, an option with positional words of its own.
std::string Synopsis(const CommandRule& command, const OptionRule* form = nullptr) {
    std::string line = command.name;
    for (const OptionRule& option : command.options) {
        if (option.hidden)
            continue;
        if (&option == form)
            line += " " + OptionUsage(option);
        else if (!option.operands)
            line += " [" + OptionUsage(option) + "]";
    }
    for (const OperandRule& operand : form ? *form->operands : command.operands)
        line += operand.optional ? std::string(" [") + operand.name + "]"
                                 : std::string(" ") + operand.name;
    return line;
}

std::string OptionLines(const CommandRule& command) {
    size_t width = 0;
    for (const OptionRule& option : command.options)
        if (!option.hidden)
            width = std::max(width, OptionUsage(option).size());
    std::string lines;
    for (const OptionRule& option : command.options) {
        if (option.hidden)
            continue;
        std::string usage = OptionUsage(option);
        std::string help = os::Tr(option.help);
        // A help of several lines goes on below its own first line.
        for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += width + 5)
            help.insert(at + 1, std::string(width + 4, ' '));
        lines += "  " + usage + std::string(width - usage.size() + 2, ' ') + help + "\n";
    }
    return lines;
}

} // namespace

std::string UsageLine(const CommandRule& command, const OptionRule* form) {
    return "dawnrun " + Synopsis(command, form);
}

std::string HelpText(const CommandRule& command) {
    std::string usage = os::Tr("usage: ");
    std::string text = usage + UsageLine(command) + "\n";
    for (const OptionRule& option : command.options) {
        // Indented by the length of "usage: ", so the further forms line up under the first.
        if (option.operands)
            text += std::string(usage.size(), ' ') + UsageLine(command, &option) + "\n";
    }
    return text + "\n" + os::Tr(command.text) + OptionLines(command);
}

std::string OverviewText() {
    std::string text =
        os::Tr("usage: dawnrun COMMAND [OPTIONS] [ARGUMENTS]\n\n"
               "Shows, edits, checks and runs the lists of the Dawnrun dock plug-in:\n"
               "the start-up list and the quick-launch list, kept under\n"
               "$HOME/Settings/Dawnrun. Keys are the entries' positions, from 0.\n\n"
               "Commands:\n");
    for (const CommandRule& command : AllCommands()) {
        text += "  " + Synopsis(command) + "\n";
        for (const OptionRule& option : command.options) {
            if (option.operands)
                text += "  " + Synopsis(command, &option) + "\n";
        }
    }
    text += os::Tr("\nOptions go anywhere before '--', which ends them; from add's PATH on,\n"
                   "and among the OPTION words of set and unset, every word is taken as it is.\n"
                   "'dawnrun help COMMAND' or 'dawnrun COMMAND --help' describes one command;\n"
                   "'dawnrun --version' prints the version.\n"
                   "Exit status: 0 on success, 1 when refused or failed, 2 on a usage error.\n");
    return text;
}

int HelpCommand(const CommandLineArgs& args) {
    std::string name = args.GetOperand(0);
    // A missing word and an empty one both arrive as "" and give the overview.
    if (name.empty()) {
        fputs(OverviewText().c_str(), stdout);
        return 0;
    }
    // UsageError does not return, so the pointer is not null when it is used below.
    const CommandRule* command = FindCommand(name);
    if (!command)
        args.UsageError(os::TrFormat("no such command '%s'", name.c_str()));
    fputs(HelpText(*command).c_str(), stdout);
    return 0;
}
