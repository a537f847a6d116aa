// WaylandToplevelWatch: reports the toplevel windows that appear on a Wayland compositor, with
// the app id their client gave them, for whoever waits for a program's first window.
//
// It reads KDE's window list (org_kde_plasma_window_management, on KWin) where the compositor
// offers it, else the wlroots foreign-toplevel list (sway, labwc, wayfire, Hyprland...), on a
// connection of its own, so it never touches the display's event thread: the owner waits on
// GetFd() and calls TakeNewWindows() when it is readable. A toplevel counts once its first
// batch of details is done with an app id (or, on KDE, a pid) in it; toplevels already there
// when the watch begins never count. Only KDE's list tells the pid of a window's client: on
// the wlroots list the app id is all there is to match.
//
// No step of setting up waits on the compositor past the deadline it is given: one that
// accepts the connection but never answers costs the watch, never the caller's time.
//
// Used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct org_kde_plasma_window_management;

namespace os::wayland {

class WaylandToplevelWatch {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Connects to `socketName` ("wayland-1"; null: $WAYLAND_DISPLAY). Throws
    // std::runtime_error when no compositor answers by `deadline`, and NoToplevelList when
    // it answers but offers neither list of toplevels.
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
    struct Window {
        std::string appId; // empty when the client gave none
        pid_t pid = 0;     // 0: not told (always so on the wlroots list)
    };
    // The toplevels that appeared since the last call, after reading every event that has
    // arrived. Never blocks.
    std::vector<Window> TakeNewWindows();

    // One handle's details so far; public for the listeners' callbacks.
    struct Toplevel;
    struct KdeWindow;

private:
    void Dispatch();
    // What the compositor sent until it has done all that was asked so far; false when it
    // has gone or not answered by the deadline.
    bool Sync(Deadline deadline);
    void Disconnect();

    // Bound after the first answer, when all globals are known: KDE's list if offered.
    void BindList();

    struct Offer {
        uint32_t name = 0; // 0: not offered
        uint32_t version = 0;
    };
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    Offer wlrOffer, kdeOffer;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    org_kde_plasma_window_management* kdeManager = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    std::vector<std::unique_ptr<KdeWindow>> kdeWindows;
    std::vector<Window> appeared; // not yet taken
    bool started = false;         // the toplevels of before the watch are known

    friend struct ToplevelEvents;
    friend struct KdeWindowEvents;
};

} // namespace os::wayland
