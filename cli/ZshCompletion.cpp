/*
 * Builds the text of dawnrun's zsh completion script by joining the command names, the text from
 * ShellTableFunction() and the fixed shell functions below. In the shell, _dawnrun declares
 * _dawnrun_reply and _dawnrun_want and calls _dawnrun_candidates, which fills them through zsh's
 * dynamic scoping. The latter in turn declares options, operands and the like empty before
 * _dawnrun_table is called, and reads them afterwards, so those names must agree on both sides.
 * _dawnrun then passes the reply to compadd, or leaves paths and programs to zsh's own _files and
 * _command_names.
 */
#include "cli/ZshCompletion.h"

#include "cli/CompletionTable.h"

namespace {

// The walk over the words, as bash's completion walks them (the table's arrays are indexed
// from 0 there, so this runs with ksharrays). It only says what the word can be: the words
// to offer, or that it is a path or a program, so zsh's own matching and quoting apply.
const char* const FUNCTIONS = R"ZSH(
# An entry option at the word $1, or a value of the option before it: "--wait window",
# "wait bus NAME"...
_dawnrun_entry_option() {
    local cur=$1 prev=${words[cword - 1]} before=""
    (( cword >= 2 )) && before=${words[cword - 2]}
    case ${before#--} in
    wait)
        [[ $prev == path ]] && { _dawnrun_want=path; return; }
        [[ $prev == bus ]] && return
        ;;
    esac
    case ${prev#--} in
    wait) _dawnrun_reply+=(window bus online path exit) ;;
    restart) _dawnrun_reply+=(on-failure) ;;
    timeout | only-on) ;;
    *) _dawnrun_reply+=(--wait --timeout --only-on --once --restart) ;;
    esac
}

_dawnrun_keys() {
    case $1 in
    startup | quick) _dawnrun_reply+=(${(f)"$(dawnrun list -- "$1" 2>/dev/null | cut -f1)"}) ;;
    esac
}

# True when the word $1, the next positional one, is the first taken as it is.
_dawnrun_takes_as_it_is() {
    local index=${#positional[@]}
    [[ -n $verbatim && $index -ge $verbatim ]] && return 0
    [[ -n $entry_from && $index -ge $entry_from && $1 == --?* && $1 != --help &&
        " $options " != *" $1 "* ]]
}

# Sets _dawnrun_reply to the words the word at $CURRENT of $words can be, and _dawnrun_want
# to "path" or "program" when it is one of those.
_dawnrun_candidates() {
    setopt localoptions ksharrays
    _dawnrun_reply=()
    _dawnrun_want=""
    local cword=$((CURRENT - 1))
    local cur=${words[cword]}
    if (( cword == 1 )); then
        _dawnrun_reply=(${=_dawnrun_commands} --help --version)
        return
    fi
    local command=${words[1]} options="" valued="" forms="" verbatim="" entry_from=""
    local -a operands
    _dawnrun_table "$command" || return
    local i word ended=""
    local -a positional
    for ((i = 2; i < cword; i++)); do
        word=${(Q)words[i]}
        [[ -z $ended ]] && _dawnrun_takes_as_it_is "$word" && ended=1
        if [[ -n $ended || $word != -?* ]]; then
            positional+=("$word")
        elif [[ $word == -- ]]; then
            ended=1
        elif [[ " $valued " == *" $word "* ]]; then
            [[ " $forms " == *" $word "* ]] && _dawnrun_table "$command" "$word"
            i=$((i + 1))
            (( i == cword )) && return # the value of an option: nothing to offer
        fi
    done
    local index=${#positional[@]}
    [[ -n $verbatim && $index -ge $verbatim ]] && ended=1
    local entry_here=""
    [[ -n $entry_from && $index -ge $entry_from ]] && entry_here=1
    if [[ -z $ended && $cur == -* ]]; then
        _dawnrun_reply+=(${=options} --help --)
        [[ -n $entry_here ]] && _dawnrun_entry_option "$cur"
        return
    fi
    # The last operand of "add", "set" and "unset" takes every word that is left.
    (( ${#operands[@]} > 0 && index >= ${#operands[@]} )) && [[ ${operands[-1]} == option ]] &&
        index=$((${#operands[@]} - 1))
    (( index >= ${#operands[@]} )) && return
    # A word that could be add's PARAMETER may as well be its first entry option.
    if [[ $cur == --* && -n $entry_here ]]; then
        _dawnrun_entry_option "$cur"
        return
    fi
    [[ -z $ended && -z $cur && $index -eq 0 ]] && _dawnrun_reply+=(${=options})
    case ${operands[index]} in
    list) _dawnrun_reply+=(startup quick) ;;
    menu) _dawnrun_reply+=(quick main) ;;
    command) _dawnrun_reply+=(${=_dawnrun_commands}) ;;
    key) _dawnrun_keys "${positional[0]}" ;;
    quickkey) _dawnrun_keys quick ;;
    startupkey) _dawnrun_keys startup ;;
    option) _dawnrun_entry_option "$cur" ;;
    path) _dawnrun_want=path ;;
    program) _dawnrun_want=program ;;
    esac
}

_dawnrun() {
    local -a _dawnrun_reply
    local _dawnrun_want
    _dawnrun_candidates
    local ret=1
    (( ${#_dawnrun_reply} )) && compadd -a _dawnrun_reply && ret=0
    case $_dawnrun_want in
    path) _files && ret=0 ;;
    program)
        if [[ $PREFIX == */* || $PREFIX == \~* ]]; then
            _files && ret=0
        else
            _command_names -e && ret=0
        fi
        ;;
    esac
    return ret
}

# Run by compinit's autoloading as the function _dawnrun; only defines the functions when
# sourced.
[[ ${funcstack[1]} == _dawnrun ]] && _dawnrun "$@"
)ZSH";

} // namespace

// The script's index arithmetic rests on ksharrays: CURRENT counts from 1 and the arrays from 0,
// hence cword = CURRENT - 1. For "dawnrun status --" with the cursor on the last word, CURRENT is
// 3 and cword 2, so words[1] is the command, the loop over earlier words is empty, and the options
// are offered. The number of positional words before the cursor picks the entry of operands.
// localoptions ends ksharrays when _dawnrun_candidates returns, and _dawnrun needs that, since
// ${#_dawnrun_reply} counts elements only without it.
std::string ZshCompletionScript() {
    // The order matters: compinit looks for #compdef on the first line, and the last line of
    // FUNCTIONS calls _dawnrun at once when autoloaded, so the names and the table function must
    // already be defined. The names stand in one double-quoted string that the script splits with
    // ${=...}, so they must be separated by blanks and hold nothing the shell expands inside
    // double quotes.
    return "#compdef dawnrun\n"
           "# zsh completion for dawnrun, written from its command table when dawnrun is built.\n\n"
           "_dawnrun_commands=\"" +
           CommandNames() + "\"\n\n" + ShellTableFunction() + FUNCTIONS;
}
