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
    // Watched before it is looked at, so a level made in between is not missed. Adding a
    // watch to the folder already watched changes nothing and queues no event.
    for (std::string folder = ParentOf(path);; folder = ParentOf(folder)) {
        int added = inotify_add_watch(inotifyFd, folder.c_str(), FOLDER_EVENTS);
        if (added >= 0) {
            // The one watched before is higher up; removing it queues IN_IGNORED for it,
            // which DrainEvents passes over.
            if (watch >= 0 && added != watch)
                inotify_rm_watch(inotifyFd, watch);
            watch = added;
            watchedFolder = folder;
            return;
        }
        if (folder == "/" || folder == ".")
            return;
    }
}

bool PathWait::DrainEvents() {
    bool watchLost = false;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t length; (length = read(inotifyFd, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + length;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            if (event->wd == watch && (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)))
                watchLost = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return !watchLost;
}

bool PathWait::Holds() {
    if (access(path.c_str(), F_OK) == 0)
        return true;
    if (inotifyFd < 0)
        return false;
    if (!DrainEvents()) {
        inotify_rm_watch(inotifyFd, watch);
        watch = -1;
    }
    // A level below the watched one may have appeared, or the watched one gone: watch the
    // deepest one there is, then look once more.
    WatchDeepestFolder();
    return access(path.c_str(), F_OK) == 0;
}
