// X11WindowWatch: reports the top-level windows that appear on an X display, with what tells
// whose they are (the pid in _NET_WM_PID, the pid of the client that made them as the
// X-Resource extension knows it, their WM_CLASS), for whoever waits for a program's first
// window.
//
// It has a connection of its own, so it never touches the backend's event thread: the
// owner waits on GetFd() and calls TakeNewWindows() when it is readable. A window counts
// once it is in the window manager's _NET_CLIENT_LIST; with no window manager that keeps the
// list, once it is mapped as a child of the root window (override-redirect ones, menus and
// tooltips, do not count). Windows already there when the watch begins never count.
//
// No step waits on the server past the deadline it is given: a server that accepts the
// connection but never answers (stopped, hung) costs the watch, never the caller's time; one
// that goes between two requests ends the watch, never the caller (no SIGPIPE of its write).
//
// Used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace os::x11 {

class X11WindowWatch {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    struct Window {
        pid_t pid = 0;        // _NET_WM_PID; 0 when the window names none
        pid_t clientPid = 0;  // the X-Resource extension's pid of its client; 0 when unknown
        std::string instance; // the two parts of WM_CLASS ("xlogo", "XLogo"); may be empty
        std::string className;
    };

    // Connects to `displayName` (":1"; null: $DISPLAY). Throws std::runtime_error when
    // there is no such display or it has not answered by `deadline`.
    explicit X11WindowWatch(const char* displayName, Deadline deadline);
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    // -1 once the server has gone or stopped answering: nothing more can come.
    int GetFd() const;
    // The windows that appeared since the last call, after reading every event that has
    // arrived. A server that does not answer by `deadline` ends the watch (GetFd() is -1).
    std::vector<Window> TakeNewWindows(Deadline deadline);

private:
    struct Changes {
        bool listChanged = false;
        std::vector<uint32_t> mapped;
    };
    // What one event says, added to `changes`; `event` is an xcb_generic_event_t.
    void Note(const void* event, Changes& changes) const;
    void Apply(const Changes& changes, std::vector<Window>& windows, Deadline deadline);
    std::vector<uint32_t> ReadClientList(bool* present, Deadline deadline);
    Window Describe(uint32_t window, Deadline deadline);
    void Consider(uint32_t window, std::vector<Window>& windows, Deadline deadline);
    // Waits for the reply to request `sequence`; null (and the watch ended, when it is the
    // server's silence) without one.
    void* AwaitReply(unsigned sequence, Deadline deadline);
    uint32_t Intern(const char* name, Deadline deadline);

    xcb_connection_t* connection = nullptr;
    bool silent = false;       // the server left a reply unanswered past its deadline
    bool hasResources = false; // the X-Resource extension is there
    uint32_t root = 0;
    uint32_t clientListAtom = 0;
    uint32_t pidAtom = 0;
    std::set<uint32_t> known; // windows seen (and counted or not) so far
};

} // namespace os::x11
