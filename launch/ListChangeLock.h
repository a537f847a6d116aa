// The writers' lock of a settings folder: an exclusive flock(2) on its ".lock" file, held by
// every list change from reading the list to the end of its save (see launch/ListChange.h).
//
// A writer that finds the lock taken sleeps in flock() until it is free. After
// LOCK_WAIT_REPORT_SECONDS it says on standard error that it waits and which process holds
// the lock; after LOCK_GIVE_UP_SECONDS it gives up with ListBusy and changes nothing, so a
// script or an editor never hangs behind a writer that is stuck. Safe from any thread.
#pragma once

#include <optional>
#include <string>

#include "core/String.h"
#include "launch/ListChange.h"

// How long a writer waits for another before it gives up.
constexpr int LOCK_GIVE_UP_SECONDS = 30;
// How long it waits before it tells the user why nothing happens.
constexpr int LOCK_WAIT_REPORT_SECONDS = 1;

// The lock stayed taken for LOCK_GIVE_UP_SECONDS; the list is left as it was.
class ListBusy : public ListRefused {
public:
    using ListRefused::ListRefused;
};

// Holds the writers' lock of one settings folder for its lifetime.
class WritersLock {
public:
    // Creates the lock file if need be and waits for the lock as described above. Throws
    // os::FileError when the lock file cannot be used, ListBusy when the wait gives up.
    explicit WritersLock(const os::String& folder);
    ~WritersLock(); // closing the file lets the lock go
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;

private:
    void Wait();

    os::String path;
    int fd = -1;
};

// The process holding a flock(2) lock on the file open at `fd`, as "process 123, flock",
// from /proc/locks; nothing when no one holds it or the holder cannot be told.
std::optional<std::string> FlockHolder(int fd);
