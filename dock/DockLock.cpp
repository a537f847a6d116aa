#include "dock/DockLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr mode_t LOCK_FILE_MODE = 0600;

std::string SystemError(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// /tmp is shared by every user: the file must be a plain file of ours, not something
// another user placed there to hold our lock (or to make us open theirs).
bool IsOurPlainFile(int fd, const std::string& path, std::string* why) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        *why = SystemError(path);
        return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        *why = path + " is not a plain file of this user; not used";
        return false;
    }
    return true;
}

} // namespace

std::string DockLockPath(const std::string& key) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/dawnrun-dock-" + key + ".lock";
    return "/tmp/dawnrun-dock-" + std::to_string(getuid()) + "-" + key + ".lock";
}

std::string WaylandDockLockKey(const std::string& socketName) {
    std::string key = socketName;
    std::replace(key.begin(), key.end(), '/', '_');
    return "wayland-" + key;
}

DockLock::Result DockLock::Take(const std::string& key, std::unique_ptr<DockLock>* lock,
                                std::string* why) {
    std::string path = DockLockPath(key);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, LOCK_FILE_MODE);
    if (fd < 0) {
        *why = SystemError(path);
        return Result::Failed;
    }
    if (!IsOurPlainFile(fd, path, why)) {
        close(fd);
        return Result::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool taken = errno == EWOULDBLOCK;
        *why = taken ? path + " is held by a running Dock" : SystemError(path);
        close(fd);
        return taken ? Result::TakenByAnother : Result::Failed;
    }
    lock->reset(new DockLock(fd, path));
    return Result::Held;
}

DockLock::~DockLock() {
    close(fd); // lets the lock go; the file stays for the next Dock
}
