// ActivationThreads: where a start that activates an application on the session bus waits for
// the bus's answer when its starter must not (ApplicationActivation.h, ActivationWait). Each
// activation waits on a thread of its own, so a slow application does not hold up one that
// answers at once; every wait has the activation's deadline, so no thread outlives it by much.
//
// Thread-safe. The threads are joined when the process (or the shared object holding this
// code) is unloaded: an answer still on its way is waited for, and its record written.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Types.h"

class ActivationThreads {
public:
    static ActivationThreads& Get();

    // Runs `wait` on a new thread; it may block up to an activation's deadline. False, with
    // `wait` left as it was, when no thread can be had (a user at the limit of processes).
    bool Run(std::function<void()>& wait);
    // Waits, `timeout` microseconds at most, until every wait handed over so far has ended
    // (its answer recorded), and joins the threads that have: a Dock that is ending does not
    // leave them unsaid. False when the time ran out first.
    bool WaitUntilAllEnded(os::bigtime_t timeout);

    ~ActivationThreads();
    ActivationThreads(const ActivationThreads&) = delete;
    ActivationThreads& operator=(const ActivationThreads&) = delete;

private:
    struct Waiter {
        std::thread thread;
        std::shared_ptr<bool> done; // set by the thread as it ends (guarded by lock)
    };
    ActivationThreads() = default;
    void JoinEnded(); // with lock held

    std::mutex lock;
    std::condition_variable ended; // a thread has set its flag
    std::vector<Waiter> waiters;   // guarded by lock
};
