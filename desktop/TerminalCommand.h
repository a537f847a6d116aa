// The user's terminal, for desktop entries with Terminal=true: the words that go before the
// program's own to run it in a terminal window.
//
// Looked up afresh at every call, in this process's PATH and TERMINAL. Any thread may call.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The first found of: xdg-terminal-exec (the desktop's own choice of terminal), $TERMINAL
// with "-e", Debian's x-terminal-emulator with "-e", then a short list of known terminals,
// each with the word that makes it run a command. Nothing when none is installed.
std::optional<std::vector<std::string>> TerminalPrefix();
