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

// True for a regular file whose name ends in ".desktop": a desktop entry rather than a
// program, which the shell would refuse to run.
bool IsDesktopEntryFile(const std::string& path);
