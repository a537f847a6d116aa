// A private X server for one test, and the test's own connection to it.
//
// The server is Xvfb on a display number it picks itself and reports through -displayfd, so
// nothing waits for it by sleeping. The connection watches the root window's children: every
// wait below reads X events (MapNotify, UnmapNotify, DestroyNotify) with a deadline, and the
// connection also plays the part of the window manager that Xvfb lacks when it asks a window
// to close.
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

namespace e2e {

using std::chrono::milliseconds;

// Asks the client that made `window` to close it (WM_DELETE_WINDOW), as a window manager's
// close button does; `protocols` and `deleteWindow` are the two atoms. Returns once the
// server has delivered it.
void SendDeleteWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t protocols,
                      xcb_atom_t deleteWindow);

struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0; // on the screen, outer edges
};

class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts Xvfb with a `screen` ("WxHxD") and connects; false, with the reason, when it
    // cannot be done.
    bool Start(const std::string& screen, std::string* why);
    const std::string& GetDisplay() const { return display; } // ":N"

    // The next window that is mapped (after the events already read) and passes `accept`;
    // nullopt at the deadline. Windows that do not pass are passed over.
    std::optional<xcb_window_t> WaitForMap(const std::function<bool(xcb_window_t)>& accept,
                                           milliseconds timeout);
    std::optional<xcb_window_t> WaitForTitle(const std::string& title, milliseconds timeout);
    // A pop-up (override-redirect) window, such as a menu.
    std::optional<xcb_window_t> WaitForPopup(milliseconds timeout);
    // Whether `window` is unmapped or destroyed before the deadline.
    bool WaitForGone(xcb_window_t window, milliseconds timeout);
    // Whether `window` has the keyboard focus, or gets it before the deadline: keys typed
    // before then would go to whatever had it.
    bool WaitForFocus(xcb_window_t window, milliseconds timeout);
    // Whether a pop-up holds the keyboard grab, or `window` takes it before the deadline
    // (a menu maps before it grabs).
    bool WaitForKeyboardGrab(xcb_window_t window, milliseconds timeout);

    std::string GetTitle(xcb_window_t window) const;
    WindowBox GetBox(xcb_window_t window) const;
    // The screen's pixels in `area` as 0xRRGGBB, rows top first; empty when unreadable.
    std::vector<uint32_t> GetScreenPixels(const WindowBox& area) const;
    // What a window manager sends when the user closes a window.
    void AskToClose(xcb_window_t window) const;
    // The first 4 KiB of the window's property `name`; empty when it has none.
    std::string GetProperty(xcb_window_t window, const char* name) const {
        return Property(window, Atom(name));
    }

private:
    // The next event (of any kind) before `deadline`; null at the deadline.
    xcb_generic_event_t* NextEvent(std::chrono::steady_clock::time_point deadline);
    xcb_atom_t Atom(const char* name) const;
    std::string Property(xcb_window_t window, xcb_atom_t property) const;

    std::unique_ptr<Process> server;
    std::string display;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

} // namespace e2e
