/*
 * Builds the text of a bash completion script by joining pieces generated from the command table
 * with a fixed block of shell functions. When bash completes a word, _dawnrun offers the command
 * names for the first one; for later ones it asks _dawnrun_table about the command, walks the
 * words before the cursor to count the positional ones, and picks a helper by the operand at that
 * index. The shell functions share state through bash's dynamic scoping: _dawnrun_takes_as_it_is
 * reads _dawnrun's locals, and replies gather in COMPREPLY. Entry keys come from running dawnrun
 * list at completion time, so they follow the lists as they are then.
 */
#include "cli/BashCompletion.h"

#include "cli/CompletionTable.h"

namespace {

// The helpers and the walk over the words do not depend on the table.
const char* const FUNCTIONS = R"BASH(
# The word $1 as the shell will pass it, quotes and backslashes taken off, into the variable
# named $2 (which must not be one of the names below).
_dawnrun_dequote() {
    local text=$1 out="" quote="" c i
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        if [[ -n $quote ]]; then
            if [[ $c == "$quote" ]]; then
                quote=""
            elif [[ $quote == '"' && $c == "\\" ]]; then
                i=$((i + 1))
                out+=${text:i:1}
            else
                out+=$c
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == "\\" ]]; then
            i=$((i + 1))
            out+=${text:i:1}
        else
            out+=$c
        fi
    done
    printf -v "$2" '%s' "$out"
}

# Paths, one reply each (blanks stay inside it); folders end in / so that completing goes
# on inside them, and ~ stands for $HOME as it does on the command line.
# (Readline quotes what it inserts, and adds no second slash and no blank after a folder.)
_dawnrun_paths() {
    local word candidate expanded candidates=()
    _dawnrun_dequote "$1" word
    compopt -o filenames 2>/dev/null
    mapfile -t candidates < <(compgen -f -- "$word")
    for candidate in "${candidates[@]}"; do
        expanded=$candidate
        [[ ${candidate%%/*} == \~ ]] && expanded=$HOME${candidate:1}
        if [[ -d $expanded ]]; then
            COMPREPLY+=("$candidate/")
        else
            COMPREPLY+=("$candidate")
        fi
    done
}

_dawnrun_words() {
    local words=()
    mapfile -t words < <(compgen -W "$1" -- "$2")
    COMPREPLY+=("${words[@]}")
}

_dawnrun_keys() {
    local list=$1 cur=$2
    case $list in
    startup | quick) _dawnrun_words "$(dawnrun list -- "$list" 2>/dev/null | cut -f1)" "$cur" ;;
    esac
}

# An entry option at the word $1, or a value of the option before it: "--wait window",
# "wait bus NAME"... The flags are offered with the dashes `add` needs; `set` and `unset`
# take them with or without.
_dawnrun_entry_option() {
    local cur=$1 prev=${COMP_WORDS[COMP_CWORD - 1]} before=""
    [[ $COMP_CWORD -ge 2 ]] && before=${COMP_WORDS[COMP_CWORD - 2]}
    case ${before#--} in
    wait)
        [[ $prev == path ]] && { _dawnrun_paths "$cur"; return; }
        [[ $prev == bus ]] && return
        ;;
    esac
    case ${prev#--} in
    wait) _dawnrun_words "window bus online path exit" "$cur" ;;
    restart) _dawnrun_words "on-failure" "$cur" ;;
    timeout | only-on) ;;
    *) _dawnrun_words "--wait --timeout --only-on --once --restart" "$cur" ;;
    esac
}

# True when the word $1, the next positional one, is the first taken as it is: at the
# position given by $verbatim, or an entry option where one may begin.
_dawnrun_takes_as_it_is() {
    local index=${#positional[@]}
    [[ -n $verbatim && $index -ge $verbatim ]] && return 0
    [[ -n $entry_from && $index -ge $entry_from && $1 == --?* && $1 != --help &&
        " $options " != *" $1 "* ]]
}

_dawnrun() {
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]}
    if [[ $COMP_CWORD -eq 1 ]]; then
        _dawnrun_words "$_dawnrun_commands --help --version" "$cur"
        return
    fi
    local command=${COMP_WORDS[1]} options="" valued="" forms="" operands=() verbatim=""
    local entry_from=""
    _dawnrun_table "$command" || return
    # Options go anywhere before "--", up to the first word taken as it is (add's PATH, the
    # entry options), as dawnrun reads them.
    local i word positional=() ended=""
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ -z $ended ]] && _dawnrun_takes_as_it_is "$word" && ended=1
        if [[ -n $ended || $word != -?* ]]; then
            positional+=("$word")
        elif [[ $word == -- ]]; then
            ended=1
        elif [[ " $valued " == *" $word "* ]]; then
            [[ " $forms " == *" $word "* ]] && _dawnrun_table "$command" "$word"
            i=$((i + 1))
            [[ $i -eq $COMP_CWORD ]] && return # the value of an option: nothing to offer
        fi
    done
    local index=${#positional[@]}
    [[ -n $verbatim && $index -ge $verbatim ]] && ended=1
    local entry_here=""
    [[ -n $entry_from && $index -ge $entry_from ]] && entry_here=1
    if [[ -z $ended && $cur == -* ]]; then
        _dawnrun_words "$options --help --" "$cur"
        [[ -n $entry_here ]] && _dawnrun_entry_option "$cur"
        return
    fi
    # The last operand of "add", "set" and "unset" takes every word that is left. (A command
    # without operands has no last one: bash would print an error into the command line.)
    [[ ${#operands[@]} -gt 0 && $index -ge ${#operands[@]} && ${operands[-1]} == option ]] &&
        index=$((${#operands[@]} - 1))
    [[ $index -ge ${#operands[@]} ]] && return
    # A word that could be add's PARAMETER may as well be its first entry option.
    if [[ $cur == --* && -n $entry_here ]]; then
        _dawnrun_entry_option "$cur"
        return
    fi
    if [[ -z $ended && -z $cur && $index -eq 0 ]]; then
        _dawnrun_words "$options" "$cur"
    fi
    case ${operands[index]} in
    list) _dawnrun_words "startup quick" "$cur" ;;
    menu) _dawnrun_words "quick main" "$cur" ;;
    command) _dawnrun_words "$_dawnrun_commands" "$cur" ;;
    key) _dawnrun_keys "${positional[0]}" "$cur" ;;
    quickkey) _dawnrun_keys quick "$cur" ;;
    startupkey) _dawnrun_keys startup "$cur" ;;
    option) _dawnrun_entry_option "$cur" ;;
    path) _dawnrun_paths "$cur" ;;
    program)
        if [[ $cur == */* || ${cur:0:1} == \~ ]]; then
            _dawnrun_paths "$cur"
        else
            _dawnrun_words "$(compgen -c -- "$cur" | sort -u)" "$cur"
        fi
        ;;
    esac
}

complete -F _dawnrun dawnrun
)BASH";

} // namespace

// _dawnrun declares options, valued, forms, operands, verbatim and entry_from empty and leaves it
// to _dawnrun_table to set them, so the generated function and FUNCTIONS must agree on these
// names; a mismatch raises no error, completion just offers less. The index into operands is
// clamped when the last one is "option": with three operands and five positional words typed,
// index 5 becomes 2 and the next word still completes as an entry option, while with another last
// operand nothing is offered. After "--wait path", _dawnrun_entry_option looks two words back,
// finds wait, and offers paths.
std::string BashCompletionScript() {
    // The command names land inside a double-quoted shell assignment and are later split by
    // compgen -W, so they must be separated by blanks and hold no quote, dollar sign, backquote or
    // backslash. The shellcheck line has to stay ahead of the first command to apply to the whole
    // script. FUNCTIONS begins with a line break, because its raw string opens with one, which
    // keeps it apart from the table function before it. Bash looks functions up when they are
    // called, so _dawnrun_table only has to be defined before the first completion.
    return "# bash completion for dawnrun, written from its command table when dawnrun is built.\n"
           "# shellcheck shell=bash\n\n"
           "_dawnrun_commands=\"" +
           CommandNames() + "\"\n\n" + ShellTableFunction() + FUNCTIONS;
}
