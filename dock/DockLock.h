// DockLock: one Dock per display where the display itself has no names to claim (headless,
// and Wayland, keyed by its socket name). The claim is an flock on a file in the user's
// runtime folder; the kernel lets it go when the Dock ends, however it ends.
//
// On X11 the Dock claims a selection on the display instead (os::DisplayBackend::
// ClaimDisplayName), so Docks of two users on one X server still see each other.
#pragma once

#include <memory>
#include <string>

class DockLock {
public:
    enum class Result { Held, TakenByAnother, Failed };

    // Takes the lock for `key` ("headless", or WaylandDockLockKey(...)). Held: the lock is
    // this Dock's until the object goes. TakenByAnother: another Dock holds it. Failed: the
    // file could not be made or is not safe to use; `why` says which.
    static Result Take(const std::string& key, std::unique_ptr<DockLock>* lock, std::string* why);

    ~DockLock();
    DockLock(const DockLock&) = delete;
    DockLock& operator=(const DockLock&) = delete;

    const std::string& GetPath() const { return path; }

private:
    DockLock(int fd, std::string path) : fd(fd), path(std::move(path)) {}

    int fd;
    std::string path;
};

// The lock file for `key`: in $XDG_RUNTIME_DIR when it is set, else in /tmp with the user id
// in its name (Take() then checks that the file is this user's own).
std::string DockLockPath(const std::string& key);

// The key for a Wayland display: its socket name, with '/' (an absolute WAYLAND_DISPLAY)
// made harmless for a file name.
std::string WaylandDockLockKey(const std::string& socketName);
