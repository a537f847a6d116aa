/*
 * Judges ahead of a start whether a path names something that can be run, using only file system
 * queries. A path with a slash is checked directly, while a bare name is tried in the PATH folders
 * until one of them yields a file with nothing wrong. No program is started and no result is kept,
 * so an answer holds only for the moment of the call.
 */
#include "cli/ProgramCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "core/Translation.h"

namespace {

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

bool IsDesktopEntryFile(const std::string& path) {
    const std::string suffix = ".desktop";
    struct stat info;
    // The strict size test rules out a file named just ".desktop" and keeps the subtraction below
    // from wrapping around.
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
