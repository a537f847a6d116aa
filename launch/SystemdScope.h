// ScopeMover: puts every program Dawnrun starts into a transient systemd user scope of its
// own (ScopeName.h), in app.slice, as the desktop's own launchers do. A program left in the
// Dock's control group would go with it: stopping or restarting the Dock's unit, or the
// out-of-memory killer choosing it, would end everything the Dock ever started. The Dock
// stays the programs' parent, so reaping, exit waits and restarts are untouched.
//
// Where no user manager is on the session bus (or there is no session bus), programs run
// where they were started; the reporter, if one is set, is told so once, and once about each
// other kind of refusal. A program that ends before it could be moved is no refusal.
//
// Threading: Move() may be called from any thread and never waits: it hands the pid over to
// a thread of its own, which asks the user manager over a session-bus connection of its own.
// The reporter is called on either of those threads.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Types.h"

namespace os {
class SessionBus;
}

class ScopeMover {
public:
    using Reporter = std::function<void(const std::string& sentence)>;

    // The process's own; tests make others.
    static ScopeMover& Get();
    ScopeMover();
    ~ScopeMover();
    ScopeMover(const ScopeMover&) = delete;
    ScopeMover& operator=(const ScopeMover&) = delete;

    // Where to say what keeps programs out of scopes of their own (the Dock's log); unset,
    // nothing is said. The mover's thread starts now, so the first program's start (a
    // click) does not start it.
    void SetReporter(Reporter reporter);
    // Moves the program `pid`, started for the entry `entryName`, into a new scope named
    // after `applicationId` (ScopeApplicationId).
    void Move(pid_t pid, const std::string& applicationId, const std::string& entryName);
    // Waits, `timeout` microseconds at most, until every program handed over so far is in its
    // scope or the user manager has answered why not: a process that ends at once (dawnrun
    // launch) would otherwise take the unsent moves with it. False when the time ran out.
    bool WaitForMoves(os::bigtime_t timeout);

private:
    struct Request {
        pid_t pid;
        std::string applicationId, entryName;
    };
    void StartThread(); // with lock held
    void Loop();
    void Send(const Request& request);
    void Answered();
    void Refused(const Request& request, const char* errorName, const char* message);
    void ReportOnce(const std::string& kind, const std::string& sentence);

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Request> queue; // guarded by lock
    size_t unanswered = 0;      // handed over, not yet answered (guarded by lock)
    bool stopping = false;      // guarded by lock
    Reporter reporter;          // guarded by lock
    std::set<std::string> said; // the kinds of refusal reported (guarded by lock)
    // The bus said no user manager is there. A bus daemon that systemd did not start gets
    // none later, and each ask would have it try to start one: asked no more (guarded by
    // lock).
    bool noManager = false;
    bool busTried = false;               // on the mover's thread only
    std::unique_ptr<os::SessionBus> bus; // on the mover's thread; reset after it is joined
    std::thread thread;                  // started by SetReporter or the first Move
};
