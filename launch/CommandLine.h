// The launch command line of an entry: the path as one double-quoted shell word, a blank,
// then the parameter as the user's own shell text (split into words and expanded by the
// shell; that is what the parameter is for).
//
// The shell is only needed where the parameter uses it: PlanLaunch finds the shortest way to
// the same program with the same arguments.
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

// How an entry's program is started.
struct LaunchPlan {
    // When the parameter holds no shell syntax at all (only words of characters the shell
    // leaves as they are, between blanks): the argument vector the shell would build, to be
    // started directly (argv[0] looked up in PATH when it holds no slash). Empty otherwise.
    std::vector<os::String> argv;
    // The line for `/bin/sh -c` when argv is empty. It begins with `exec ` where the line is
    // one simple command, so that the shell makes way for the program instead of waiting
    // beside it. (A direct start that fails falls back to the plain line, so that a missing
    // or non-executable program, or a script without a #! line, ends as from the shell.)
    os::String shellLine;
};

LaunchPlan PlanLaunch(const os::String& path, const os::String& parameter);

// True for a name the shell runs itself (one of its builtins or reserved words, in any shell
// /bin/sh may be) rather than a program it looks up in PATH.
bool IsShellOwnName(const std::string& name);
