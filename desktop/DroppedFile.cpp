/*
 * Resolves a dropped URI to a local path, then decides by what lies there: a regular .desktop file
 * goes through FindApplication, another regular file must be executable, and the rest is refused
 * with a reason.
 */
#include "desktop/DroppedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "core/Translation.h"
#include "desktop/DesktopEntry.h"
#include "desktop/GObjectPointer.h"

namespace {

// The local path of a URI; nothing for another scheme or another machine's file.
std::optional<std::string> LocalPath(const std::string& uri) {
    if (!uri.empty() && uri[0] == '/')
        return uri;
    GCharPointer path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
    if (!path)
        return std::nullopt;
    return std::string(path.get());
}

} // namespace

DroppedEntry LaunchEntryForDrop(const std::string& uri) {
    std::optional<std::string> path = LocalPath(uri);
    if (!path)
        return {std::nullopt, os::TrFormat("%s is not a file of this machine", uri.c_str())};
    struct stat info;
    if (stat(path->c_str(), &info) != 0)
        return {std::nullopt, os::TrFormat("%s does not exist", path->c_str())};
    if (S_ISREG(info.st_mode) && path->ends_with(".desktop")) {
        ApplicationLookup found = FindApplication(*path);
        if (!found.application)
            return {std::nullopt, found.error};
        return {found.application->entry, ""};
    }
    // Folders usually carry the execute bit too, so access() alone would let them through.
    if (!S_ISREG(info.st_mode) || access(path->c_str(), X_OK) != 0)
        return {std::nullopt,
                os::TrFormat("%s is not a program (not an executable file)", path->c_str())};
    // "/opt/tool/run.sh" is listed as "run.sh".
    std::string name = path->substr(path->rfind('/') + 1);
    return {LaunchEntry{name, *path, ""}, ""};
}
