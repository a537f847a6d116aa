// The launch command line of an entry: the path as one double-quoted shell word, a blank,
// then the parameter as the user's own shell text (split into words and expanded by the
// shell; that is what the parameter is for).
#pragma once

#include <string>
#include <vector>

#include "core/String.h"

// `"` + path + `" ` + parameter. Inside the quotes the four characters the shell still
// interprets there (" $ ` \) are escaped, so the path always reaches the shell as the one
// literal word it is. An empty path gives `"" ` + parameter.
os::String BuildLaunchCommandLine(const os::String& path, const os::String& parameter);

// One shell word that the shell turns back into exactly `word`: left bare when it holds only
// characters no shell treats specially, else in single quotes (a quote inside becomes '\'').
std::string ShellQuoteWord(const std::string& word);

// The words as a parameter: each quoted as above, joined by blanks, so that the launch
// command line gives the program exactly these arguments.
std::string ShellQuoteWords(const std::vector<std::string>& words);
