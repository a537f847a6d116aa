#include "plugin/WindowWatcherNames.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* DESKTOP_SUFFIX = ".desktop";

std::string Folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// What a name may be written as in a window name: itself and, for "panel.sh", "panel".
std::vector<std::string> NameForms(const std::string& name) {
    std::vector<std::string> forms{Folded(name)};
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        forms.push_back(Folded(name.substr(0, dot)));
    return forms;
}

// What of a window name may name a program: all of it and, in reverse-domain form, its last part.
std::vector<std::string> WindowNameForms(std::string windowName) {
    if (windowName.size() > std::char_traits<char>::length(DESKTOP_SUFFIX) &&
        Folded(windowName).ends_with(DESKTOP_SUFFIX))
        windowName.resize(windowName.size() - std::char_traits<char>::length(DESKTOP_SUFFIX));
    std::vector<std::string> forms{Folded(windowName)};
    size_t dot = windowName.rfind('.');
    if (dot != std::string::npos && dot + 1 < windowName.size())
        forms.push_back(Folded(windowName.substr(dot + 1)));
    return forms;
}

} // namespace

bool WindowNameNamesProgram(const std::string& windowName, const std::vector<std::string>& names) {
    if (windowName.empty())
        return false;
    std::vector<std::string> windowNameForms = WindowNameForms(windowName);
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        for (const std::string& form : NameForms(name)) {
            if (std::find(windowNameForms.begin(), windowNameForms.end(), form) !=
                windowNameForms.end())
                return true;
        }
    }
    return false;
}
