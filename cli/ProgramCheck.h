// Whether the program of an entry can be started, and why not: shared by `check` and the
// warning of `add`.
#pragma once

#include <optional>
#include <string>

struct ProgramFault {
    std::string text;
    bool present; // the file is there but cannot be run: the shell says "Permission denied"
};

// The reason the shell will not run `path`: missing, a folder, not executable, or (for a
// name without a slash) not found in PATH. Nothing when it can be run.
std::optional<ProgramFault> ProgramProblem(const std::string& path);

// Why the system would refuse to start the program with these arguments (E2BIG): one
// argument longer than it takes (the whole command line, where a shell runs it), or the
// arguments and an environment like this one together past its total. Nothing when they fit.
std::optional<std::string> ArgumentLimitProblem(const std::string& path,
                                                const std::string& parameter);

// True for a regular file whose name ends in ".desktop": a desktop entry rather than a
// program, which the shell would refuse to run.
bool IsDesktopEntryFile(const std::string& path);
