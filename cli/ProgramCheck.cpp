#include "cli/ProgramCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

std::optional<std::string> PathProblem(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return path + " does not exist";
    if (S_ISDIR(info.st_mode))
        return path + " is a folder, not a program";
    if (access(path.c_str(), X_OK) != 0)
        return path + " is not executable";
    return std::nullopt;
}

} // namespace

// The shell looks a path without a slash up in PATH, as it would any command name.
std::optional<std::string> ProgramProblem(const std::string& path) {
    if (path.empty())
        return "the program path is empty";
    if (path.find('/') != std::string::npos)
        return PathProblem(path);
    const char* searchPath = getenv("PATH");
    std::istringstream folders(searchPath ? searchPath : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!PathProblem((folder.empty() ? "." : folder) + "/" + path))
            return std::nullopt;
    }
    return path + " is not found in PATH";
}

bool IsDesktopEntryFile(const std::string& path) {
    const std::string suffix = ".desktop";
    struct stat info;
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
