// LaunchWatch: follows the programs started by clicks on the icon until each one's first
// window shows, the program ends leaving nothing behind, or LAUNCH_FEEDBACK_SECONDS pass.
// Then it ends the launch's feedback (the desktop's busy cursor or startup entry) and tells
// the view, which shows that a program is starting for as long as one is pending.
//
// Each launch is followed on a thread of its own that sleeps in poll() on the window watch,
// the program's pidfd and a stop descriptor: nothing wakes up on a timer, and once no launch
// is pending no thread is left.
//
// Threading: Follow() and IsPending() from the view's thread; the settled message arrives
// there too. The destructor stops and joins every follower, ending their feedback.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Messenger.h"
#include "display/Backend.h"
#include "launch/ReadinessCondition.h"

constexpr int LAUNCH_FEEDBACK_SECONDS = 15;

class LaunchWatch {
public:
    // `view` gets a message of `settledCode` as each launch settles.
    LaunchWatch(os::Messenger view, int32_t settledCode);
    ~LaunchWatch();
    LaunchWatch(const LaunchWatch&) = delete;
    LaunchWatch& operator=(const LaunchWatch&) = delete;

    // Follows the program `pid`, started just now. `feedback` and `window` (made before the
    // start, already told the pid) may be null: with no window watch the launch lasts until
    // the program ends or the time is up.
    void Follow(pid_t pid, std::unique_ptr<os::LaunchFeedback> feedback,
                std::unique_ptr<ReadinessCondition> window);
    // Whether a followed launch has not settled yet.
    bool IsPending() const { return pending.load() > 0; }

private:
    struct Follower;
    void Run(Follower& follower);
    void JoinSettled();

    os::Messenger view;
    int32_t settledCode;
    int stopFd = -1; // eventfd, readable once the watch is going
    std::atomic<int> pending{0};
    std::vector<std::unique_ptr<Follower>> followers; // the view's thread only
};
