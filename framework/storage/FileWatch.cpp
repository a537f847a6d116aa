#include "storage/FileWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "storage/Path.h"

namespace os {

namespace {

// In the file's own folder: everything that can give the file other content or take it away.
constexpr uint32_t FILE_FOLDER_EVENTS = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                        IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// In a folder above it: only the next level appearing, or this folder going.
constexpr uint32_t ANCESTOR_EVENTS = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// What ends a watch: its folder is gone or elsewhere, so the watches are set up again.
constexpr uint32_t FOLDER_GONE = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
// A full port is waited on in slices this long, so the destructor is never kept waiting.
constexpr bigtime_t SEND_SLICE = 100000;
// Folders that keep appearing while the watch is set up are followed down this many times;
// only someone making and removing them in a loop gets further.
constexpr int MAX_ARM_ATTEMPTS = 16;

int CheckFd(int fd, const char* what) {
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), what);
    return fd;
}

bool IsFolder(const String& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

FileWatch::FileWatch(const std::vector<String>& paths, const Messenger& target,
                     const Message& message)
    : paths(paths), target(target), message(message), pending(paths.size(), false) {
    inotifyFd = CheckFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC), "inotify_init1");
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        int error = errno;
        ::close(inotifyFd);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    Arm();
    thread = std::thread([this] { Run(); });
}

FileWatch::~FileWatch() {
    stopping = true;
    const uint64_t one = 1;
    while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread.join();
    ::close(wakeFd);
    ::close(inotifyFd);
}

void FileWatch::Arm() {
    for (const auto& [descriptor, watched] : watches)
        ::inotify_rm_watch(inotifyFd, descriptor);
    watches.clear();
    for (size_t file = 0; file < paths.size(); ++file)
        ArmFile(file);
}

void FileWatch::ArmFile(size_t file) {
    const Path folder = Path(paths[file]).GetDir();
    for (int attempt = 0; attempt < MAX_ARM_ATTEMPTS; ++attempt) {
        // The nearest folder that is there: the file's own, or one above it.
        Path nearest = folder.IsEmpty() ? Path(".") : folder;
        String nextLevel;
        while (!IsFolder(nearest.GetPath()) && nearest.GetPath() != "/" &&
               !nearest.GetDir().IsEmpty()) {
            nextLevel = nearest.GetLeaf();
            nearest = nearest.GetDir();
        }
        const bool isFileFolder = nextLevel.empty();
        const int descriptor = ::inotify_add_watch(
            inotifyFd, nearest.GetPath().c_str(),
            (isFileFolder ? FILE_FOLDER_EVENTS : ANCESTOR_EVENTS) | IN_MASK_ADD);
        if (descriptor < 0) {
            // The folder went between the look above and the watch (a removal under way):
            // without a watch nothing would ever tell of it again, so look again.
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            return;
        }
        auto added = watches.emplace(descriptor, Watched{file, isFileFolder, nextLevel});
        // A level made between the look above and the watch (the first save makes the
        // folders one right after the other) sends no event to it: waiting for that level
        // would wait for good, so the watch goes down to it now.
        if (isFileFolder || !IsFolder(Path(nearest).Append(nextLevel).GetPath()))
            return;
        Unwatch(added);
    }
}

void FileWatch::Unwatch(std::multimap<int, Watched>::iterator watched) {
    const int descriptor = watched->first;
    watches.erase(watched);
    // The folder stays watched for any other file that waits in it or lies in it.
    if (watches.count(descriptor) == 0)
        ::inotify_rm_watch(inotifyFd, descriptor);
}

void FileWatch::Run() {
    while (!stopping) {
        pollfd ready[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (stopping || (ready[1].revents & POLLIN))
            return;
        std::vector<bool> changed;
        {
            std::lock_guard hold(lock);
            changed = ReadEventsLocked();
        }
        Tell(changed);
    }
}

std::vector<String> FileWatch::TakeChanges() {
    std::lock_guard hold(lock);
    ReadEventsLocked();
    std::vector<String> changed;
    for (size_t file = 0; file < paths.size(); ++file) {
        if (pending[file])
            changed.push_back(paths[file]);
    }
    pending.assign(paths.size(), false);
    return changed;
}

std::vector<bool> FileWatch::ReadEventsLocked() {
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    std::vector<bool> changed(paths.size(), false);
    bool rearm = false;
    for (;;) {
        const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break; // EAGAIN: all is read
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                rearm = true; // events were lost: anything may have changed
                continue;
            }
            const String name = event->len > 0 ? String(event->name) : String();
            auto [first, last] = watches.equal_range(event->wd);
            for (auto watch = first; watch != last; ++watch) {
                const Watched& watched = watch->second;
                if (event->mask & FOLDER_GONE)
                    rearm = true;
                else if (!watched.isFileFolder)
                    rearm = rearm || name == watched.nextLevel; // a level on the way appeared
                else if (name == Path(paths[watched.file]).GetLeaf())
                    changed[watched.file] = true;
            }
        }
    }
    if (rearm) {
        Arm();
        changed.assign(paths.size(), true);
    }
    for (size_t file = 0; file < paths.size(); ++file) {
        if (changed[file] && pending[file])
            changed[file] = false; // already told and not taken yet
        else if (changed[file])
            pending[file] = true;
    }
    return changed;
}

void FileWatch::Tell(const std::vector<bool>& changed) {
    for (size_t file = 0; file < paths.size(); ++file) {
        if (!changed[file])
            continue;
        Message copy = message;
        copy.AddString("path", paths[file]);
        status_t result;
        do {
            result = target.SendMessage(copy, nullptr, SEND_SLICE);
        } while (result == E_TIMED_OUT && !stopping);
    }
}

} // namespace os
