// The Exec line of a desktop entry as a launch entry's path and parameter.
//
// The desktop's own launchers remove the field codes (%f, %U, %i, ...) when they start an
// entry with no files, then split the rest by shell quoting rules. A launch entry is later
// run as `"PATH" PARAMETER` through /bin/sh, so the first word becomes the path and every
// other word is quoted for the shell: the program gets the same argument vector either way.
#pragma once

#include <string>
#include <vector>

#include "launch/ListFile.h"

struct ExecArguments {
    std::vector<std::string> words; // empty when the line could not be read
    std::string error;              // why, when it could not
};

// The Exec line with its field codes removed ("%%" is a literal "%", and so is a '%' that
// ends the line, as the desktop's launcher reads it).
std::string RemoveFieldCodes(const std::string& exec);

// What %i, %c and %k stand for in an entry's Exec line; an empty one leaves its code out.
struct FieldCodeValues {
    std::string icon; // the Icon key as the launcher reads it ("--icon ICON")
    std::string name; // Name, in the user's language
    std::string file; // the desktop entry's own path
};
// The Exec line as it is started with no files: %i, %c and %k become their values, quoted
// for the line's own shell-like quoting, and every other code goes as RemoveFieldCodes says.
std::string ExpandFieldCodes(const std::string& exec, const FieldCodeValues& values);

// The argument vector an Exec line starts when no file or URI is given. A program the shell
// would take for one of its own commands is given by its path in PATH (refused when there is
// none), so that the launch entry starts the program and nothing else.
ExecArguments SplitExecLine(const std::string& exec);

// The path (the first word) and the parameter (the other words, quoted for /bin/sh).
LaunchEntry LaunchEntryFromWords(const std::string& name, const std::vector<std::string>& words);
