#include "launch/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

os::String BuildLaunchCommandLine(const os::String& path, const os::String& parameter) {
    std::string line;
    line.reserve(path.size() + parameter.size() + 4);
    line += '"';
    for (char c : path.str()) {
        if (c == '"' || c == '$' || c == '`' || c == '\\')
            line += '\\';
        line += c;
    }
    line += "\" ";
    line += parameter.str();
    return os::String(std::move(line));
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Characters that mean nothing to the shell wherever they stand in a word. Bytes past ASCII
// are left alone by it too. Everything else (quotes, $, `, \, globs, ~, #, {, }, !, ^,
// operators, line breaks) may change what the shell does, and is left to it.
bool IsPlain(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("%+,-./:=@_").find(c) != std::string_view::npos;
}

std::vector<os::String> PlainWords(const std::string& parameter) {
    std::vector<os::String> words;
    std::string word;
    for (char c : parameter) {
        if (!IsBlank(c)) {
            word += c;
        } else if (!word.empty()) {
            words.emplace_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.emplace_back(std::move(word));
    return words;
}

// One simple command: nothing that joins or separates commands (; & | and line breaks, also
// where they stand quoted, to stay on the safe side).
bool IsOneSimpleCommand(const std::string& parameter) {
    return parameter.find_first_of(";&|\n") == std::string::npos;
}

} // namespace

// Names the shell runs itself rather than looking them up in PATH: those of POSIX sh and
// dash, and those bash adds (it may be /bin/sh). `exec NAME` would look them up, so such a
// path keeps the plain line too.
bool IsShellOwnName(const std::string& name) {
    static constexpr std::array names = {
        ".",        ":",        "[",      "[[",      "]]",    "alias",   "bg",      "bind",
        "break",    "builtin",  "caller", "cd",      "chdir", "command", "compgen", "complete",
        "compopt",  "continue", "coproc", "declare", "dirs",  "disown",  "echo",    "enable",
        "eval",     "exec",     "exit",   "export",  "false", "fc",      "fg",      "function",
        "getopts",  "hash",     "help",   "history", "jobs",  "kill",    "let",     "local",
        "logout",   "mapfile",  "popd",   "printf",  "pushd", "pwd",     "read",    "readarray",
        "readonly", "return",   "select", "set",     "shift", "shopt",   "source",  "suspend",
        "test",     "time",     "times",  "trap",    "true",  "type",    "typeset", "ulimit",
        "umask",    "unalias",  "unset",  "wait",    "!",     "{",       "}",       "case",
        "do",       "done",     "elif",   "else",    "esac",  "fi",      "for",     "if",
        "in",       "then",     "until",  "while",
    };
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string ShellQuoteWord(const std::string& word) {
    // A leading '=' is a plain character to sh but not to every shell; quoting is always safe.
    if (!word.empty() && word[0] != '=' && std::all_of(word.begin(), word.end(), IsPlain))
        return word;
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string ShellQuoteWords(const std::vector<std::string>& words) {
    std::string parameter;
    for (const std::string& word : words) {
        if (!parameter.empty())
            parameter += ' ';
        parameter += ShellQuoteWord(word);
    }
    return parameter;
}

LaunchPlan PlanLaunch(const os::String& path, const os::String& parameter) {
    LaunchPlan plan;
    os::String line = BuildLaunchCommandLine(path, parameter);
    bool ordinaryProgram = !path.empty() && !IsShellOwnName(path.str());
    plan.shellLine = ordinaryProgram && IsOneSimpleCommand(parameter) ? "exec " + line : line;
    const std::string& text = parameter.str();
    bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c) || IsPlain(c); });
    if (ordinaryProgram && plain) {
        plan.argv.push_back(path);
        for (os::String& word : PlainWords(text))
            plan.argv.push_back(std::move(word));
    }
    return plan;
}
