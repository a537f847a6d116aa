// What every shell's completion of dawnrun takes from the command table: the commands'
// names, each operand's kind of word, and (for the shells that share its syntax, bash and
// zsh) the table as a shell function.
#pragma once

#include <string>
#include <vector>

#include "cli/CommandTable.h"

// The word a completion script knows a kind of operand by: "list", "path", "option"...
const char* CompletionWord(Completion completion);

// The commands' names, blank-separated.
std::string CommandNames();

// Adds `word` to a blank-separated list of words.
void AppendWord(std::string& words, const char* word);

// The positional words of one form of a command: their kinds, the position of the first one
// taken as it is (the options end there) and the first where the entry options may begin
// ("" when none).
struct OperandWords {
    std::string completions; // blank-separated kinds
    std::string verbatim;
    std::string entryFrom;
};
OperandWords DescribeOperands(const std::vector<OperandRule>& rules);

// The options of a command as every completion table lists them: the names offered (a
// hidden option is not, but its value is still known for one), those that take a value and
// those that bring positional words of their own (forms), with the rules of the offered
// options and of the forms, in the table's order.
struct OptionWords {
    std::string offered; // blank-separated names
    std::string valued;
    std::string forms;
    std::vector<const OptionRule*> offeredRules;
    std::vector<const OptionRule*> formRules;
};
OptionWords DescribeOptions(const std::vector<OptionRule>& options);

// `_dawnrun_table COMMAND [OPTION]`, in the syntax bash and zsh share: it sets options,
// valued, forms, operands (an array, indexed from 0), verbatim and entry_from for the
// command, or for the form an option of it brings; status 1 for no such command.
std::string ShellTableFunction();
