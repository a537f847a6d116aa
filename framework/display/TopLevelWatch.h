// os::TopLevelWatch: the top-level windows that appear on a display, with what tells whose they
// are, for whoever waits for a program's first window. A display offers watches through a
// TopLevelWatcher (DisplayBackend::GetTopLevelWatcher); what a watch reads is the display's
// own list of windows (X11: the window manager's client list; Wayland: the compositor's list
// of toplevels), on a connection of its own, so it never touches the display's event thread.
//
// Threading: a TopLevelWatcher may be used from any thread and lives on after the backend that
// gave it; each watch is used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/String.h"

namespace os {

struct TopLevelWindow {
    // The pid the window or the display says its program has (X11: _NET_WM_PID; Wayland:
    // KDE's window list); 0 when not told.
    pid_t pid = 0;
    // The pid of the client that made the window, as the X server knows it; 0 when unknown.
    pid_t clientPid = 0;
    // The names the window gives itself (X11: the two parts of WM_CLASS; Wayland: the app
    // id); the empty ones are left out.
    std::vector<std::string> names;
};

class TopLevelWatch {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    virtual ~TopLevelWatch() = default;
    // -1 once the display has gone or stopped answering: nothing more can come.
    virtual int GetFd() const = 0;
    // The windows that appeared since the last call, after reading every event that has
    // arrived. Windows already there when the watch began never count. No step waits on the
    // display past `deadline`.
    virtual std::vector<TopLevelWindow> TakeNewWindows(Deadline deadline) = 0;
};

// What a watch begun on a display can see.
struct TopLevelWatchStart {
    enum class Unseen {
        None,           // every new top-level window is reported
        WaylandClients, // an X display whose Wayland compositor keeps no list of toplevels:
                        // the windows of its Wayland clients never are
        All,            // the display keeps no list of its windows: none is ever reported
    };
    std::unique_ptr<TopLevelWatch> watch; // null: nothing can be watched
    Unseen unseen = Unseen::None;
    // For the log: why windows go unseen, or why there is no watch. Empty when there is
    // nothing to tell (an X display that has gone: its loss is told by whoever holds it).
    String why;
};

class TopLevelWatcher {
public:
    virtual ~TopLevelWatcher() = default;
    // Begins a watch; no step of it waits on the display past `deadline`.
    virtual TopLevelWatchStart Watch(TopLevelWatch::Deadline deadline) const = 0;
};

} // namespace os
