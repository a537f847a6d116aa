// os::FileWatch: tells a handler when one of a few files changes, without polling.
//
// It watches the folder of each file with inotify, so a file replaced by rename is seen as
// well as one written in place, created, removed or given other permissions. A folder that
// does not exist yet is waited for from the nearest folder above it that does, and a watched
// folder that is removed or moved away is looked for again: the files may appear later.
// For each change (a burst of events read at once counts as one) it posts a copy of the
// given message, with the changed file's path as given in the string field "path", to the
// target. When folders come or go every file counts as changed.
//
// The message may still be on its way when the target needs to know; TakeChanges() reads
// what the kernel has queued right then, so a change finished before the call is never
// missed (the kernel queues the event before the rename or write returns).
//
// Threading: a thread of its own sleeps in poll(2) on the inotify descriptor and an eventfd,
// so an idle watch wakes nobody. Construct and destroy it on any thread; the destructor ends
// the thread and waits for it, and no message is posted after it returns. TakeChanges() may
// be called from any thread.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Message.h"
#include "core/Messenger.h"
#include "core/String.h"

namespace os {

class FileWatch {
public:
    // Throws std::system_error when inotify or the eventfd cannot be had.
    FileWatch(const std::vector<String>& paths, const Messenger& target, const Message& message);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // The paths (as given) that changed since the last call, in the order given.
    std::vector<String> TakeChanges();

private:
    // What one inotify watch stands for: the folder of a file, or a folder above it that the
    // file's folder is waited for in.
    struct Watched {
        size_t file;
        bool isFileFolder;
        String nextLevel; // in a folder above: the name of the next folder down to the file's
    };

    void Arm();
    // Watches the file's folder, or the nearest folder above it that is there.
    void ArmFile(size_t file);
    // Forgets one watch; the folder's inotify watch goes when no other file needs it.
    void Unwatch(std::multimap<int, Watched>::iterator watched);
    void Run();
    // Reads what is queued and notes it in `pending`; the files that were not pending yet.
    // Lock held.
    std::vector<bool> ReadEventsLocked();
    void Tell(const std::vector<bool>& changed);

    const std::vector<String> paths;
    const Messenger target;
    const Message message;
    int inotifyFd = -1;
    int wakeFd = -1;
    std::atomic<bool> stopping = false;
    std::mutex lock;                     // guards reading the descriptor and what follows
    std::multimap<int, Watched> watches; // by watch descriptor
    std::vector<bool> pending;           // by file: changed since the last TakeChanges()
    std::thread thread;
};

} // namespace os
