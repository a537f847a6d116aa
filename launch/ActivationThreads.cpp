#include "launch/ActivationThreads.h"

#include <chrono>
#include <system_error>

#include "launch/ChildReaper.h"

ActivationThreads& ActivationThreads::Get() {
    // An answer that comes while the process ends may still start the Exec line, which the
    // reaper watches: made first, the reaper is destroyed after these threads are joined.
    ChildReaper::Get();
    static ActivationThreads threads;
    return threads;
}

bool ActivationThreads::Run(std::function<void()>& wait) {
    std::lock_guard guard(lock);
    // Ended threads are joined as new ones come: a Dock that activates all day keeps none.
    JoinEnded();
    auto done = std::make_shared<bool>(false);
    // Shared, so that it is still ours when the thread cannot be started.
    auto task = std::make_shared<std::function<void()>>(std::move(wait));
    try {
        std::thread thread([this, done, task] {
            (*task)();
            std::lock_guard ending(lock);
            *done = true;
            ended.notify_all();
        });
        waiters.push_back(Waiter{std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        wait = std::move(*task);
        return false;
    }
    return true;
}

bool ActivationThreads::WaitUntilAllEnded(os::bigtime_t timeout) {
    std::unique_lock guard(lock);
    const bool allEnded = ended.wait_for(guard, std::chrono::microseconds(timeout), [&] {
        for (const Waiter& waiter : waiters) {
            if (!*waiter.done)
                return false;
        }
        return true;
    });
    // A process that ends next leaves no thread behind unjoined.
    JoinEnded();
    return allEnded;
}

void ActivationThreads::JoinEnded() {
    for (auto waiter = waiters.begin(); waiter != waiters.end();) {
        if (!*waiter->done) {
            ++waiter;
            continue;
        }
        // It has set its flag and only releases the lock we hold before it returns.
        waiter->thread.join();
        waiter = waiters.erase(waiter);
    }
}

ActivationThreads::~ActivationThreads() {
    std::vector<Waiter> left;
    {
        std::lock_guard guard(lock);
        left.swap(waiters);
    }
    for (Waiter& waiter : left)
        waiter.thread.join();
}
