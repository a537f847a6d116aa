#include "launch/waits/PathWait.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t FOLDER_EVENTS =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

PathWait::PathWait(std::string path) : path(std::move(path)) {
    inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    WatchDeepestFolder();
}

PathWait::~PathWait() {
    if (inotifyFd >= 0)
        close(inotifyFd);
}

void PathWait::WatchDeepestFolder() {
    if (inotifyFd < 0)
        return;
    if (watch >= 0)
        inotify_rm_watch(inotifyFd, watch);
    watch = -1;
    // Watched before it is looked at, so a level made in between is not missed.
    for (std::string folder = ParentOf(path);; folder = ParentOf(folder)) {
        watch = inotify_add_watch(inotifyFd, folder.c_str(), FOLDER_EVENTS);
        if (watch >= 0 || folder == "/" || folder == ".")
            return;
    }
}

bool PathWait::Holds() {
    if (inotifyFd >= 0) {
        alignas(inotify_event) char events[4096];
        while (read(inotifyFd, events, sizeof events) > 0) {
        }
    }
    if (access(path.c_str(), F_OK) == 0)
        return true;
    // A level may have appeared (or the watched one gone): watch the deepest one there is.
    WatchDeepestFolder();
    return access(path.c_str(), F_OK) == 0;
}
