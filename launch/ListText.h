// The text form of a launch list, as `dawnrun list` prints it for scripts and as the system
// default lists are kept: one line per entry, KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER, the keys
// counting up from 0. Each field is escaped as launch/TabFields.h writes it, so every entry
// stays on one line and every text survives.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "launch/ListFile.h"

// A text that is not a list in this form; the message names the line and what is wrong.
class ListTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The entries of a list text, and for each whether its line had the fifth field, OPTIONS: the
// entry's options as `dawnrun add` takes them ("--wait bus org.x.Y --timeout 20").
struct ParsedListText {
    std::vector<LaunchEntry> entries;
    std::vector<bool> optionsGiven;
};
ParsedListText ParseListTextLines(const std::string& text);

// Why an entry cannot be stored as it is: a NUL byte in its name, path, parameter or
// options (`optionsText`), where every C string, the path and each argument of the program
// among them, ends; "/bin/rec\0.never" would start /bin/rec. Nothing when it holds none.
std::optional<std::string> NulByteProblem(const LaunchEntry& entry, const std::string& optionsText);

// The entries of a list text. Empty lines, lines starting with '#' and the carriage return
// of a line ending in CR LF are skipped. Throws ListTextError for a line without exactly four
// or five fields, a key out of sequence, options that are not options, an unknown escape, an
// empty name (which would end the list there) or a NUL byte (\0) in any field.
std::vector<LaunchEntry> ParseListText(const std::string& text);
