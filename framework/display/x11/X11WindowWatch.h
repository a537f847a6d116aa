// X11WindowWatch: reports the top-level windows that appear on an X display, with the pid
// their client put in _NET_WM_PID, for whoever waits for a program's first window.
//
// It has a connection of its own, so it never touches the backend's event thread: the
// owner waits on GetFd() and calls TakeNewWindows() when it is readable. A window counts
// once it is in the window manager's _NET_CLIENT_LIST; with no window manager that keeps the
// list, once it is mapped as a child of the root window (override-redirect ones, menus and
// tooltips, do not count). Windows already there when the watch begins never count.
//
// Used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace os::x11 {

class X11WindowWatch {
public:
    // Connects to `displayName` (":1"; null: $DISPLAY). Throws std::runtime_error when
    // there is no such display.
    explicit X11WindowWatch(const char* displayName = nullptr);
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    // -1 once the server has gone: nothing more can come.
    int GetFd() const;
    // The pids of the windows that appeared since the last call (0 for a window that names
    // none), after reading every event that has arrived. Never blocks on the server for
    // longer than its replies take.
    std::vector<pid_t> TakeNewWindows();

private:
    struct Changes {
        bool listChanged = false;
        std::vector<uint32_t> mapped;
    };
    // What one event says, added to `changes`; `event` is an xcb_generic_event_t.
    void Note(const void* event, Changes& changes) const;
    void Apply(const Changes& changes, std::vector<pid_t>& pids);
    std::vector<uint32_t> ReadClientList(bool* present);
    pid_t ReadPid(uint32_t window);
    void Consider(uint32_t window, std::vector<pid_t>& pids);

    xcb_connection_t* connection = nullptr;
    uint32_t root = 0;
    uint32_t clientListAtom = 0;
    uint32_t pidAtom = 0;
    std::set<uint32_t> known; // windows seen (and counted or not) so far
};

} // namespace os::x11
