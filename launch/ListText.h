// The text form of a launch list, as `dawnrun list` prints it for scripts and as the system
// default lists are kept: one line per entry, KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER, the keys
// counting up from 0. Inside a field a backslash, tab, line feed, carriage return and NUL
// byte are written \\, \t, \n, \r and \0, so every entry stays on one line and every text
// survives.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "launch/ListFile.h"

// A text that is not a list in this form; the message names the line and what is wrong.
class ListTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string EscapeListField(const std::string& text);

std::string FormatListText(const std::vector<LaunchEntry>& entries);

// The entries of a list text. Empty lines, lines starting with '#' and the carriage return
// of a line ending in CR LF are skipped. Throws ListTextError for a line without exactly four
// fields, a key out of sequence, an unknown escape or an empty name (which would end the
// list there).
std::vector<LaunchEntry> ParseListText(const std::string& text);
