#include "cli/ProgramCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/Translation.h"
#include "launch/CommandLine.h"

extern char** environ;

namespace {

// Linux takes one argument or environment string of at most 32 pages, its NUL included
// (MAX_ARG_STRLEN in linux/binfmts.h).
constexpr long PAGES_PER_ARGUMENT = 32;
// All of them together, with their pointers, must fit in a quarter of the stack limit (what
// sysconf(_SC_ARG_MAX) says) and never in more than three quarters of the kernel's default
// 8 MiB stack, whatever the limit.
constexpr long LARGEST_ARGUMENT_TOTAL = 6L * 1024 * 1024;

size_t LongestArgument() {
    return size_t(sysconf(_SC_PAGESIZE) * PAGES_PER_ARGUMENT) - 1;
}

size_t ArgumentTotalLimit() {
    return size_t(std::min(sysconf(_SC_ARG_MAX), LARGEST_ARGUMENT_TOTAL));
}

// What a string takes of the total: its bytes, its NUL and its pointer.
size_t ArgumentSpace(const char* text) {
    return strlen(text) + 1 + sizeof(char*);
}

std::optional<ProgramFault> PathProblem(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link is judged by its target and a dangling link counts as
    // missing.
    if (stat(path.c_str(), &info) != 0)
        return ProgramFault{os::TrFormat("%s does not exist", path.c_str()), false};
    // Folders come before the access test, because the execute bit of a folder means it may be
    // searched and X_OK would pass.
    if (S_ISDIR(info.st_mode))
        return ProgramFault{os::TrFormat("%s is a folder, not a program", path.c_str()), true};
    if (access(path.c_str(), X_OK) != 0)
        return ProgramFault{os::TrFormat("%s is not executable", path.c_str()), true};
    return std::nullopt;
}

} // namespace

// The shell looks a path without a slash up in PATH, as it would any command name.
std::optional<ProgramFault> ProgramProblem(const std::string& path) {
    if (path.empty())
        return ProgramFault{os::Tr("the program path is empty"), false};
    if (path.find('\0') != std::string::npos)
        return ProgramFault{os::Tr("the path holds a NUL byte, which cuts it short"), false};
    if (path.find('/') != std::string::npos)
        return PathProblem(path);
    const char* searchPath = getenv("PATH");
    std::istringstream folders(searchPath ? searchPath : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH element means the current folder: with "/a::/b" the second try is "./"
        // plus the name.
        if (!PathProblem((folder.empty() ? "." : folder) + "/" + path))
            return std::nullopt;
    }
    return ProgramFault{os::TrFormat("%s is not found in PATH", path.c_str()), false};
}

std::optional<std::string> ArgumentLimitProblem(const std::string& path,
                                                const std::string& parameter) {
    const LaunchPlan plan = PlanLaunch(path, parameter);
    const bool shell = plan.argv.empty();
    const std::vector<os::String> argv =
        shell ? std::vector<os::String>{"/bin/sh", "-c", plan.shellLine} : plan.argv;
    size_t total = sizeof(char*) * 2; // the two null pointers that end argv and envp
    for (const os::String& argument : argv) {
        total += ArgumentSpace(argument.c_str());
        if (argument.size() <= LongestArgument())
            continue;
        if (shell)
            return os::TrFormat("the command line is %zu bytes, longer than the system takes "
                                "in the one argument a shell gets it in (%zu bytes)",
                                argument.size(), LongestArgument());
        return os::TrFormat("an argument of %zu bytes is longer than the system takes (%zu "
                            "bytes)",
                            argument.size(), LongestArgument());
    }
    for (char** variable = environ; *variable; ++variable)
        total += ArgumentSpace(*variable);
    if (total > ArgumentTotalLimit())
        return os::TrFormat("its arguments and environment come to %zu bytes, more than the "
                            "system takes to start a program (%zu bytes)",
                            total, ArgumentTotalLimit());
    return std::nullopt;
}

bool IsDesktopEntryFile(const std::string& path) {
    const std::string suffix = ".desktop";
    struct stat info;
    // The strict size test rules out a file named just ".desktop" and keeps the subtraction below
    // from wrapping around.
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
