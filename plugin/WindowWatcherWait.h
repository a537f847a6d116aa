// WindowWatcherWait: what the X11 and Wayland window waits share. The wait holds once a new
// window of the program appears; it is given up as soon as the program has ended with no
// process of its own left (a program that fails at once, `/bin/false`), since no window can
// come then. The program's end is seen through a pidfd, beside the watch's descriptor in one
// epoll set, so the walk sleeps on both at once.
//
// Every step of reading the watch keeps within the wait's deadline: the entry's timeout from
// when the wait was made, on the real clock.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "launch/ReadinessCondition.h"

class WindowWatcherWait : public ReadinessCondition {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    explicit WindowWatcherWait(const RunStep& step);
    ~WindowWatcherWait() override;
    WindowWatcherWait(const WindowWatcherWait&) = delete;
    WindowWatcherWait& operator=(const WindowWatcherWait&) = delete;

    void Started(pid_t pid) override;
    int GetFd() const override { return readyFd; }
    bool Holds() override;
    bool GivenUp() const override { return givenUp; }
    const char* WhyNotMet() const override;

protected:
    // The watch's descriptor; -1 when there is none or it has gone.
    virtual int WatchFd() const = 0;
    // Takes in what the watch reports; true when a window of the program is among it.
    virtual bool WindowAppeared() = 0;

    // Marks a desktop where no window can be seen: the wait runs to its timeout and says so.
    void CannotSeeWindows() { unseen = true; }
    pid_t Program() const { return program; }
    Deadline GetDeadline() const { return deadline; }
    // The names a window of the program may give itself in: those of its processes now and
    // the file name of the entry's path.
    std::vector<std::string> ProgramNames() const;

private:
    void FollowWatchFd();
    void NoteProgramEnd();

    std::string entryProgram; // the file name of the entry's path
    Deadline deadline;
    int readyFd = -1;   // epoll: the watch's descriptor and the program's pidfd
    int watchedFd = -1; // the watch's descriptor in readyFd, or -1
    int pidfd = -1;
    pid_t program = 0;
    bool programEnded = false;
    bool shown = false;
    bool givenUp = false;
    bool unseen = false;
};
