#include "dockview/LaunchWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

struct LaunchWatch::Follower {
    pid_t pid = 0;
    std::unique_ptr<os::LaunchFeedback> feedback;
    std::unique_ptr<ReadinessCondition> window;
    std::atomic<bool> settled{false};
    std::thread thread;
};

namespace {

using Clock = std::chrono::steady_clock;

// The program's pidfd, -1 when it has gone (or pidfds are missing: the time limit still ends
// the launch).
int OpenPidFd(pid_t pid) {
    return int(syscall(SYS_pidfd_open, pid, 0));
}

bool IsReadable(const pollfd& fd) {
    return fd.fd >= 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

} // namespace

LaunchWatch::LaunchWatch(os::Messenger view, int32_t settledCode)
    : view(view), settledCode(settledCode), stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LaunchWatch::~LaunchWatch() {
    uint64_t one = 1;
    if (stopFd >= 0 && write(stopFd, &one, sizeof one) < 0) {
        // A full counter is as readable as a set one.
    }
    for (auto& follower : followers) {
        if (follower->thread.joinable())
            follower->thread.join();
    }
    if (stopFd >= 0)
        close(stopFd);
}

void LaunchWatch::Follow(pid_t pid, std::unique_ptr<os::LaunchFeedback> feedback,
                         std::unique_ptr<ReadinessCondition> window) {
    JoinSettled();
    auto follower = std::make_unique<Follower>();
    follower->pid = pid;
    follower->feedback = std::move(feedback);
    follower->window = std::move(window);
    ++pending;
    Follower& followed = *follower;
    followers.push_back(std::move(follower));
    try {
        followed.thread = std::thread([this, &followed] { Run(followed); });
    } catch (const std::system_error&) {
        // No thread to follow it: the feedback ends now rather than never.
        --pending;
        followed.settled = true;
        followed.feedback.reset();
    }
}

void LaunchWatch::JoinSettled() {
    std::erase_if(followers, [](std::unique_ptr<Follower>& follower) {
        if (!follower->settled)
            return false;
        if (follower->thread.joinable())
            follower->thread.join();
        return true;
    });
}

void LaunchWatch::Run(Follower& follower) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(LAUNCH_FEEDBACK_SECONDS);
    ReadinessCondition* window = follower.window.get();
    // With a window watch, the watch itself says when the program ended with nothing left.
    int pidfd = window ? -1 : OpenPidFd(follower.pid);
    bool done = window && (window->Holds() || window->GivenUp());
    while (!done) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[3] = {
            {stopFd, POLLIN, 0},
            {window ? window->GetFd() : -1, window ? window->GetEvents() : short(0), 0},
            {pidfd, POLLIN, 0}};
        int ready = poll(fds, 3, int(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (IsReadable(fds[0]))
            break;
        if (IsReadable(fds[1]))
            done = window->Holds() || window->GivenUp();
        if (IsReadable(fds[2]))
            done = true;
    }
    if (pidfd >= 0)
        close(pidfd);
    if (follower.feedback)
        follower.feedback->End();
    --pending;
    follower.settled = true;
    // A view that is gone gets nothing; one that is busy gets it when it can.
    view.SendMessage(os::Message(settledCode), nullptr, 0);
}
