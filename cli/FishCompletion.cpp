#include "cli/FishCompletion.h"

#include "cli/CompletionTable.h"

namespace {

// A fish string in single quotes.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// The first line of a help text, as fish shows beside each option.
std::string FirstLine(const char* text) {
    std::string line = text;
    return line.substr(0, line.find('\n'));
}

std::string OperandAssignments(const std::vector<OperandRule>& rules, const std::string& indent) {
    OperandWords words = DescribeOperands(rules);
    return indent + "set -g __dawnrun_operands " + words.completions + "\n" + indent +
           "set -g __dawnrun_verbatim " + words.verbatim + "\n" + indent +
           "set -g __dawnrun_entry_from " + words.entryFrom + "\n";
}

// `__dawnrun_table COMMAND [OPTION]`: the options and positional words of each command, as
// global lists; OPTION, one that brings positional words of its own, picks those.
std::string TableFunction() {
    std::string text = "function __dawnrun_table --argument-names command form\n"
                       "    switch $command\n";
    for (const CommandRule& command : AllCommands()) {
        const OptionWords words = DescribeOptions(command.options);
        std::string helps;
        for (const OptionRule* option : words.offeredRules)
            helps += " " + Quoted(FirstLine(option->help));
        text += "    case " + std::string(command.name) + "\n";
        text += "        set -g __dawnrun_options " + words.offered + "\n";
        text += "        set -g __dawnrun_option_help" + helps + "\n";
        text += "        set -g __dawnrun_valued " + words.valued + "\n";
        text += "        set -g __dawnrun_forms " + words.forms + "\n";
        for (const OptionRule* form : words.formRules)
            text += "        if test \"$form\" = " + std::string(form->name) + "\n" +
                    OperandAssignments(*form->operands, "            ") +
                    "            return 0\n"
                    "        end\n";
        text += OperandAssignments(command.operands, "        ");
    }
    text += "    case '*'\n"
            "        return 1\n"
            "    end\n"
            "end\n";
    return text;
}

// The walk over the words, as bash's completion walks them; fish itself matches what is
// printed against the word typed so far, and completes paths itself.
const char* const FUNCTIONS = R"FISH(
# The options of the command, each with its help.
function __dawnrun_print_options
    for i in (seq (count $__dawnrun_options))
        printf '%s\t%s\n' $__dawnrun_options[$i] $__dawnrun_option_help[$i]
    end
end

function __dawnrun_keys --argument-names list
    contains -- $list startup quick; or return
    dawnrun list -- $list 2>/dev/null | cut -f1,2
end

# An entry option at the word $argv[1], or a value of the option before it.
function __dawnrun_entry_option --argument-names cur prev before
    set -l before_name (string replace -r '^--' '' -- "$before")
    if test "$before_name" = wait
        test "$prev" = path; and set -g __dawnrun_kind path; and return
        test "$prev" = bus; and return
    end
    switch (string replace -r '^--' '' -- "$prev")
        case wait
            printf '%s\n' window bus online path exit
        case restart
            printf '%s\n' on-failure
        case timeout only-on
        case '*'
            printf '%s\n' --wait --timeout --only-on --once --restart
    end
end

function __dawnrun_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    if test (count $words) -eq 1
        printf '%s\n' $__dawnrun_commands --help --version
        return
    end
    set -l command $words[2]
    __dawnrun_table $command; or return
    set -l positional
    set -l ended
    set -l i 3
    while test $i -le (count $words)
        set -l word $words[$i]
        if test -z "$ended"
            set -l index (count $positional)
            if test -n "$__dawnrun_verbatim"; and test $index -ge $__dawnrun_verbatim
                set ended 1
            else if test -n "$__dawnrun_entry_from"; and test $index -ge $__dawnrun_entry_from
                and string match -qr -- '^--.' $word; and test "$word" != --help
                and not contains -- $word $__dawnrun_options
                set ended 1
            end
        end
        if test -n "$ended"; or not string match -qr -- '^-.' $word
            set -a positional $word
        else if test "$word" = --
            set ended 1
        else if contains -- $word $__dawnrun_valued
            contains -- $word $__dawnrun_forms; and __dawnrun_table $command $word
            set i (math $i + 1)
            # The value of an option: nothing to offer.
            test $i -gt (count $words); and return
        end
        set i (math $i + 1)
    end
    set -l index (count $positional)
    if test -n "$__dawnrun_verbatim"; and test $index -ge $__dawnrun_verbatim
        set ended 1
    end
    set -l entry_here
    if test -n "$__dawnrun_entry_from"; and test $index -ge $__dawnrun_entry_from
        set entry_here 1
    end
    set -l prev $words[-1]
    set -l before
    test (count $words) -ge 2; and set before $words[-2]
    if test -z "$ended"; and string match -q -- '-*' $cur
        __dawnrun_print_options
        printf '%s\n' --help --
        test -n "$entry_here"; and __dawnrun_entry_option $cur $prev $before
        return
    end
    set -l operand_count (count $__dawnrun_operands)
    # The last operand of "add", "set" and "unset" takes every word that is left.
    if test $operand_count -gt 0; and test $index -ge $operand_count
        and test $__dawnrun_operands[-1] = option
        set index (math $operand_count - 1)
    end
    test $index -ge $operand_count; and return
    # A word that could be add's PARAMETER may as well be its first entry option.
    if string match -q -- '--*' $cur; and test -n "$entry_here"
        __dawnrun_entry_option $cur $prev $before
        return
    end
    if test -z "$ended"; and test -z "$cur"; and test $index -eq 0
        __dawnrun_print_options
    end
    switch $__dawnrun_operands[(math $index + 1)]
        case list
            printf '%s\n' startup quick
        case menu
            printf '%s\n' quick main
        case command
            printf '%s\n' $__dawnrun_commands
        case key
            __dawnrun_keys $positional[1]
        case quickkey
            __dawnrun_keys quick
        case startupkey
            __dawnrun_keys startup
        case option
            __dawnrun_entry_option $cur $prev $before
        case path
            set -g __dawnrun_kind path
        case program
            if string match -q -- '*/*' $cur; or string match -q -- '~*' $cur
                set -g __dawnrun_kind path
            else
                __fish_complete_command $cur
            end
    end
end

# Paths are fish's own to complete, quoting and all: the walk only says that one is wanted.
function __dawnrun_wants_path
    set -g __dawnrun_kind
    __dawnrun_complete >/dev/null
    test "$__dawnrun_kind" = path
end

complete -c dawnrun -f -a '(__dawnrun_complete)'
complete -c dawnrun -n __dawnrun_wants_path -F
)FISH";

} // namespace

std::string FishCompletionScript() {
    return "# fish completion for dawnrun, written from its command table when dawnrun is "
           "built.\n\n"
           "set -g __dawnrun_commands " +
           CommandNames() + "\n\n" + TableFunction() + FUNCTIONS;
}
