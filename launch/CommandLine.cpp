#include "launch/CommandLine.h"

#include <algorithm>
#include <cstring>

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

// Characters that mean nothing to any POSIX shell (nor to bash or zsh) inside a word that
// is not the command name. '~', '#', globbing, braces and every byte outside ASCII are left
// out on purpose: quoting them is always safe. '=' counts only after the first character.
bool IsPlainWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("_-+./:,@%=", c) != nullptr);
}

} // namespace

std::string ShellQuoteWord(const std::string& word) {
    if (!word.empty() && word[0] != '=' &&
        std::all_of(word.begin(), word.end(), IsPlainWordCharacter))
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
