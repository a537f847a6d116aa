// ChildReaper: the one thread that reaps the children started through Process.h.
//
// It blocks in poll() on a pidfd per child plus an eventfd that announces new ones, and
// reaps each child with waitid(P_PIDFD), so it never takes the status of a child somebody
// else started (as waitpid(-1) would). It never polls on a timer: idle means asleep.
//
// Thread-safe; the thread is started on first use and stopped when the process (or the
// shared object holding this code) is unloaded.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "launch/Process.h"

class ChildReaper {
public:
    static ChildReaper& Get();

    // Takes over the reaping of a child just started at `startTime`.
    void Watch(pid_t pid, os::bigtime_t startTime, ExitCallback onExit);
    // Runs `task` on the reaper's thread the next time it wakes, before it reaps anything
    // more: a starter that has just woken it with Watch hands over what it would otherwise
    // do on its caller's time (waking another thread). At once, on the calling thread,
    // where the reaper has no thread. The task must be quick and must not wait.
    void RunOnThread(std::function<void()> task);

    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

private:
    struct Child {
        pid_t pid;
        int pidfd;
        os::bigtime_t startTime;
        ExitCallback onExit;
    };
    ChildReaper();
    // Out of descriptors (no pidfd, or no eventfd at all): a thread of its own waits for the
    // one child with waitpid(pid).
    static void WaitOnItsOwn(pid_t pid, os::bigtime_t startTime, ExitCallback onExit);
    void Enqueue(Child child);
    bool NothingHandedOver() const; // with lock held
    void Wake();
    void Loop();
    static void Reap(Child& child);

    int wakeFd = -1; // eventfd: new children or shutdown; -1 when there is none
    std::mutex lock;
    std::vector<Child> incoming;              // guarded by lock
    std::vector<std::function<void()>> tasks; // guarded by lock
    bool stopping = false;                    // guarded by lock
    std::thread thread;
};
