// A private X server with a real window manager (or none) for one group of tests, and the
// test's own connection that looks at the windows as the window manager left them.
//
// Every wait re-checks its condition on each X event it reads (the root's children and
// properties, and the windows the test watches), with a deadline: nothing sleeps.
// Threading: one thread, the test's.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Processes.h"
#include "XSession.h"

namespace e2e {

class WmDesktop {
public:
    // `windowManager`: "openbox", "fluxbox", "xfwm4" or "none". A `resizable` screen is an
    // Xephyr nested in a private Xvfb: Xvfb cannot change its size, Xephyr takes RandR's.
    explicit WmDesktop(std::string windowManager, bool resizable = false)
        : windowManager(std::move(windowManager)), resizable(resizable) {}
    // Before Start: the screen is an Xephyr with Xinerama on over these screens ("WxH"),
    // side by side (Xvfb would lay them over each other).
    void UseXinerama(std::vector<std::string> screens) {
        xineramaScreens = std::move(screens);
        resizable = true;
    }
    ~WmDesktop();
    WmDesktop(const WmDesktop&) = delete;
    WmDesktop& operator=(const WmDesktop&) = delete;

    // Starts the X server with a `screen` ("WxHxD") and the window manager; false, with the
    // reason, when it cannot.
    bool Start(const std::string& screen, std::string* why);
    // Changes the size of a resizable screen through RandR, as a user's display settings do,
    // and waits until the server has it.
    bool ResizeScreen(int width, int height, std::string* why);
    bool HasWindowManager() const { return windowManager != "none"; }
    // Starts the window manager (again) and waits until it announces itself.
    bool StartWindowManager(std::string* why) { return Launch(windowManager, false, why); }
    // The window manager that takes over from this one while it runs (openbox for openbox
    // and xfwm4); empty when there is none (fluxbox cannot be replaced).
    std::string GetReplacement() const;
    // Starts GetReplacement() with --replace and waits until it has taken over.
    bool Replace(std::string* why) { return Launch(GetReplacement(), true, why); }
    // Ends the window manager as a crash would (SIGKILL: fluxbox takes long over SIGTERM
    // with clients left), and waits until the server has cleaned up after it: its windows
    // are handed back to the root and its check window is gone. False at the deadline.
    bool KillWindowManager();
    // The environment for programs on this display.
    std::vector<std::string> Environment(const std::vector<std::string>& more = {}) const;
    const std::string& GetDisplay() const { return display; }
    // The session bus the window manager was given; empty when it needs none.
    const std::string& GetBusAddress() const { return busAddress; }

    // Re-checks `done` after every X event until it holds; false at the deadline.
    bool WaitUntil(const std::function<bool()>& done, milliseconds timeout);
    // Sends `window`'s structure and property events to this connection.
    void Watch(xcb_window_t window);
    // Whether the window manager now running has taken over this watched window (set its
    // WM_STATE) since it was started (the one before it is gone by then, or handing over). A window
    // manager that starts with windows already there manages them one by one after its
    // announcement; a window mapped before it is through can be lost (openbox), and the one before
    // leaves WM_STATE behind.
    bool IsTakenOver(xcb_window_t window) const;

    // Whether another client holds the keyboard grab, or `window` takes it before the
    // deadline (a menu maps before it grabs): keys typed then go to it, whatever the window
    // manager has the focus on.
    bool WaitForKeyboardGrab(xcb_window_t window, milliseconds timeout);

    // A client window (not a frame) with this title, anywhere in the tree.
    std::optional<xcb_window_t> FindTitle(const std::string& title) const;
    // A viewable pop-up (override-redirect) child of the root.
    std::optional<xcb_window_t> FindPopup() const;
    WindowBox GetBox(xcb_window_t window) const;
    // The root's child that holds `window`: its window manager frame, or itself.
    WindowBox GetOuterBox(xcb_window_t window) const;
    xcb_window_t GetParent(xcb_window_t window) const;
    bool IsViewable(xcb_window_t window) const;
    std::vector<uint32_t> GetValues(xcb_window_t window, const char* property) const;
    std::string GetBytes(xcb_window_t window, const char* property) const;
    std::vector<std::string> GetAtomNames(xcb_window_t window, const char* property) const;

    // What a user's close button does: the window manager asks the window to close
    // (_NET_CLOSE_WINDOW); without one, the request goes to the window itself.
    void Close(xcb_window_t window) const;
    // The maximise button: _NET_WM_STATE add maximized_vert and maximized_horz.
    void Maximise(xcb_window_t window) const;

private:
    bool Launch(const std::string& program, bool replace, std::string* why, bool first = false);
    void Note(const xcb_generic_event_t& event); // keeps what Launch waits for
    xcb_atom_t Atom(const char* name) const;
    std::string AtomName(xcb_atom_t atom) const;
    void SendToRoot(xcb_window_t window, const char* type, std::vector<uint32_t> data) const;
    std::optional<xcb_window_t> FindIn(xcb_window_t parent, const std::string& title) const;
    xcb_window_t GetWindowManagerCheck() const;
    bool KeyboardIsGrabbed() const;

    std::optional<std::string> StartServer(const std::string& screen, std::string* why);

    std::string windowManager;
    bool resizable;
    std::vector<std::string> xineramaScreens;
    std::unique_ptr<Process> host; // the Xvfb a resizable screen is nested in
    std::unique_ptr<Process> server;
    std::unique_ptr<Process> bus; // xfwm4 keeps its settings behind a session bus
    std::unique_ptr<Process> manager;
    std::string display;
    std::string busAddress;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t checkAtom = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    // Since the root's _NET_SUPPORTING_WM_CHECK last changed: whether its _NET_CLIENT_LIST
    // changed, and the windows whose WM_STATE was written.
    bool clientListSet = false;
    std::vector<xcb_window_t> takenOver;
};

} // namespace e2e
