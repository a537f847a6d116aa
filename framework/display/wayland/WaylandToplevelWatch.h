// WaylandToplevelWatch: reports the toplevel windows that appear on a Wayland compositor, with
// the app id their client gave them, for whoever waits for a program's first window.
//
// It speaks the wlroots foreign-toplevel protocol (sway, labwc, wayfire, Hyprland...) on a
// connection of its own, so it never touches the display's event thread: the owner waits on
// GetFd() and calls TakeNewWindows() when it is readable. A toplevel counts once its first
// batch of details is done with an app id in it; toplevels already there when the watch
// begins never count. The protocol tells no pid, which is why the app id is what matches.
//
// No step of setting up waits on the compositor past the deadline it is given: one that
// accepts the connection but never answers costs the watch, never the caller's time.
//
// Used by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;

namespace os::wayland {

class WaylandToplevelWatch {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Connects to `socketName` ("wayland-1"; null: $WAYLAND_DISPLAY). Throws
    // std::runtime_error when no compositor answers by `deadline`, and NoToplevelList when
    // it answers but keeps no list of toplevels.
    WaylandToplevelWatch(const char* socketName, Deadline deadline);
    class NoToplevelList : public std::runtime_error {
    public:
        NoToplevelList()
            : std::runtime_error("the Wayland compositor keeps no list of toplevels") {}
    };
    ~WaylandToplevelWatch();
    WaylandToplevelWatch(const WaylandToplevelWatch&) = delete;
    WaylandToplevelWatch& operator=(const WaylandToplevelWatch&) = delete;

    // -1 once the compositor has gone: nothing more can come.
    int GetFd() const;
    // The app ids of the toplevels that appeared since the last call, after reading every
    // event that has arrived. Never blocks.
    std::vector<std::string> TakeNewWindows();

    struct Toplevel; // one handle's details so far; public for the listener's callbacks

private:
    void Dispatch();
    // What the compositor sent until it has done all that was asked so far; false when it
    // has gone or not answered by the deadline.
    bool Sync(Deadline deadline);
    void Disconnect();

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    std::vector<std::string> appeared; // app ids not yet taken
    bool started = false;              // the toplevels of before the watch are known

    friend struct ToplevelEvents;
};

} // namespace os::wayland
