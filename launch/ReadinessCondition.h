// ReadinessCondition: what a start-up entry's "wait" option waits for after its program has
// started (a window, a bus name, a default route, a path, the program's exit).
//
// Each condition is a descriptor to wait on plus a check: the walk sleeps in poll() on the
// descriptor until its deadline, and calls Holds() whenever it becomes ready. Nothing is
// polled on a timer. A condition is made before the program starts, so that what happens
// at once after the start (a window mapped within microseconds) is not missed, and told the
// program's pid once it is known.
//
// A condition belongs to one walk and is used on its thread only.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>
#include <memory>

#include "core/Translation.h"

struct RunStep;

class ReadinessCondition {
public:
    virtual ~ReadinessCondition() = default;

    // The program the condition is about has started (never called when it could not be).
    virtual void Started(pid_t /*pid*/) {}
    // The descriptor to wait on and the poll events to wait for; -1 when there is nothing to
    // wait on, in which case the wait lasts until its deadline.
    virtual int GetFd() const = 0;
    virtual short GetEvents() const { return POLLIN; }
    // Takes in what arrived and says whether the condition holds now. Called once before the
    // first wait, and after the descriptor became ready.
    virtual bool Holds() = 0;
    // True when the condition can never hold any more (the program whose window it waits for
    // ended, leaving no process behind): the wait ends at once, not met. Asked after Holds().
    virtual bool GivenUp() const { return false; }
    // Why the wait was not met, in words for the record ("ended before a window appeared"),
    // or nullptr when it simply timed out.
    virtual const char* WhyNotMet() const { return nullptr; }
};

// What a window wait that was not met is recorded with (in English; shown through Tr()).
constexpr const char* WINDOW_WAIT_PROGRAM_ENDED = OS_TEXT("ended before a window appeared");
constexpr const char* WINDOW_WAITS_UNSEEN = OS_TEXT("window waits cannot be met on this desktop");

// Makes the condition an entry waits for, or nullptr when it waits for nothing.
using ConditionFactory = std::function<std::unique_ptr<ReadinessCondition>(const RunStep&)>;

// Gives the window waits of every walk in this copy of the library: the plug-in sets one
// when the Dock has a display; without one a window wait lasts until its timeout.
class WindowWatcher {
public:
    virtual ~WindowWatcher() = default;
    // A condition that holds once a new top-level window of the program `step` starts (or of
    // a process it started) appears.
    virtual std::unique_ptr<ReadinessCondition> WatchForWindow(const RunStep& step) = 0;
};
// Replaces the process-wide watcher (nullptr: none). Thread-safe; walks that are waiting
// keep the watcher they began with.
void SetWindowWatcher(std::shared_ptr<WindowWatcher> watcher);
std::shared_ptr<WindowWatcher> GetWindowWatcher();

// The conditions of this library: path (inotify), exit (pidfd), bus (sd-bus), online
// (rtnetlink) and window (the watcher above).
std::unique_ptr<ReadinessCondition> MakeReadinessCondition(const RunStep& step);
