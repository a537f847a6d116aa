// Waits until a path exists: inotify on the deepest folder of it that exists, moved one
// level down as each level appears (and back up when a watched folder goes away).
#pragma once

#include <string>

#include "launch/ReadinessCondition.h"

class PathWait : public ReadinessCondition {
public:
    explicit PathWait(std::string path);
    ~PathWait() override;
    PathWait(const PathWait&) = delete;
    PathWait& operator=(const PathWait&) = delete;

    int GetFd() const override { return inotifyFd; }
    bool Holds() override;

private:
    void WatchDeepestFolder();
    // Reads the events that came; false when the watched folder itself went away.
    bool DrainEvents();

    std::string path;
    int inotifyFd = -1;
    int watch = -1;
    std::string watchedFolder;
};
