#include "SaveWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A saved list is never empty: even a list without entries has its header.
bool HoldsSavedList(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

SaveWatch::SaveWatch(std::vector<std::string> folders, std::string fileName)
    : folders(std::move(folders)), fileName(std::move(fileName)) {
    fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd >= 0 && !this->folders.empty())
        ClimbDown();
}

SaveWatch::~SaveWatch() {
    if (fd >= 0)
        close(fd);
}

void SaveWatch::ClimbDown() {
    const size_t last = folders.size() - 1;
    bool climbed = false;
    for (;;) {
        // Watch first, then look: a folder made in between is then seen one way or the other.
        const bool inFinal = level == last;
        const uint32_t mask = IN_ONLYDIR | (inFinal ? IN_MOVED_TO : IN_CREATE | IN_MOVED_TO);
        const int added = inotify_add_watch(fd, folders[level].c_str(), mask);
        if (watch >= 0 && added != watch)
            inotify_rm_watch(fd, watch);
        watch = added;
        if (inFinal || watch < 0 || !IsFolder(folders[level + 1]))
            break;
        ++level;
        climbed = true;
    }
    if (!climbed || level != last || !HoldsSavedList(folders[last] + "/" + fileName))
        return;
    // The save that made the folders renamed its file before the watch was there, or just
    // after it, in which case its event is queued by now: either way it counts once. (The
    // save first creates the file empty, which is not yet the save.)
    char buffer[4096] __attribute__((aligned(alignof(inotify_event))));
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    ++saves;
}

void SaveWatch::ReadEvents() {
    const size_t last = folders.size() - 1;
    bool climb = false;
    char buffer[4096] __attribute__((aligned(alignof(inotify_event))));
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->wd != watch || event->len == 0)
                continue;
            const std::string name = event->name;
            if (level < last && name == BaseName(folders[level + 1]))
                climb = true;
            else if (level == last && name == fileName)
                ++saves;
        }
    }
    if (climb)
        ClimbDown();
}

bool SaveWatch::WaitForSave(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (saves > 0) {
            --saves;
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (fd < 0 || left.count() <= 0)
            return false;
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, int(left.count())) < 0 && errno != EINTR)
            return false;
        ReadEvents();
    }
}

} // namespace e2e
