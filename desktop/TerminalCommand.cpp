#include "desktop/TerminalCommand.h"

#include <glib.h>

#include <cstdlib>

#include "desktop/GObjectPointer.h"

namespace {

struct KnownTerminal {
    const char* program;
    const char* runWord; // nullptr: the command follows the terminal's own options
};

// Terminals a desktop without its own choice commonly has, lightest first.
constexpr KnownTerminal KNOWN_TERMINALS[] = {
    {"foot", nullptr}, {"alacritty", "-e"},      {"kitty", nullptr}, {"gnome-terminal", "--"},
    {"konsole", "-e"}, {"xfce4-terminal", "-x"}, {"xterm", "-e"},
};

std::optional<std::string> FoundProgram(const std::string& program) {
    if (program.empty())
        return std::nullopt;
    GCharPointer found(g_find_program_in_path(program.c_str()));
    if (!found)
        return std::nullopt;
    return std::string(found.get());
}

std::vector<std::string> Prefix(const std::string& program, const char* runWord) {
    std::vector<std::string> words{program};
    if (runWord)
        words.emplace_back(runWord);
    return words;
}

} // namespace

std::optional<std::vector<std::string>> TerminalPrefix() {
    // It takes the command as its own arguments, with no word before them.
    if (FoundProgram("xdg-terminal-exec"))
        return Prefix("xdg-terminal-exec", nullptr);
    const char* chosen = getenv("TERMINAL");
    if (chosen && FoundProgram(chosen))
        return Prefix(chosen, "-e");
    if (FoundProgram("x-terminal-emulator"))
        return Prefix("x-terminal-emulator", "-e");
    for (const KnownTerminal& terminal : KNOWN_TERMINALS) {
        if (FoundProgram(terminal.program))
            return Prefix(terminal.program, terminal.runWord);
    }
    return std::nullopt;
}
