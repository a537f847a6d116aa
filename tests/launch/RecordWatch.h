// Waits until the record of starts, or anything written into a folder, holds what a test
// expects: inotify on the folder, read again at each change, with a deadline.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "launch/StartRecord.h"

// True once `holds()` is true; false at the deadline. It is asked again at each change in
// `folder` (inotify), which must exist.
inline bool WaitForFolderToHold(const std::string& folder, const std::function<bool()>& holds,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(fd, folder.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool held = holds();
    while (!held) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) != 1)
            break;
        char events[4096];
        while (read(fd, events, sizeof events) > 0) {
        }
        held = holds();
    }
    close(fd);
    return held;
}

// True once `holds` is true of the record; false at the deadline. The state folder must
// exist (MakePrivateFolders).
inline bool WaitForRecord(const std::string& stateFolder,
                          const std::function<bool(const std::vector<RecordEvent>&)>& holds,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return WaitForFolderToHold(
        stateFolder, [&] { return holds(ReadRecord()); }, timeout);
}

inline int CountEvents(const std::vector<RecordEvent>& events, RecordEventKind kind) {
    int count = 0;
    for (const RecordEvent& event : events)
        count += event.kind == kind ? 1 : 0;
    return count;
}

// The last start the record holds, or the last failure to start: what a test learns of the
// launch it just made; empty when there is none.
inline RecordEvent LastStart() {
    std::vector<RecordEvent> events = ReadRecord();
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (event->kind == RecordEventKind::Start || event->kind == RecordEventKind::NotStarted)
            return *event;
    }
    return {};
}
