// os::x11::X11EdgeDocks: the other panels on the screen (dock windows that reserve struts,
// such as tint2 or lxpanel), so the strip can go next to them instead of over them.
//
// It follows the window manager's _NET_CLIENT_LIST on the root window and the struts of the
// dock windows in it (PropertyNotify on each), and keeps what they reserve. Windows of our
// own are left out.
//
// Threading: the event loop's thread only (construction included, before the loop runs).
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <vector>

#include "display/x11/X11Connection.h"
#include "display/x11/X11StripPlacement.h"

namespace os::x11 {

class X11EdgeDocks {
public:
    using IsOurs = std::function<bool(xcb_window_t window)>;

    // `connection` must outlive it; the root's PropertyNotify events must be selected.
    X11EdgeDocks(const X11Connection& connection, IsOurs isOurs);

    // Reads the client list and the docks' struts again.
    void Rescan();
    // Handles a PropertyNotify of the client list or of a dock's struts; true when it was
    // one (what the docks hold may have changed).
    bool HandleEvent(const xcb_generic_event_t& event);
    // What the other docks reserve now.
    std::vector<EdgeStrut> GetStruts() const;

private:
    std::vector<xcb_window_t> ReadClientList() const;
    bool IsDockWindow(xcb_window_t window) const;
    void ReadStrut(xcb_window_t window);
    std::vector<uint32_t> ReadCardinals(xcb_window_t window, xcb_atom_t property) const;

    const X11Connection& connection;
    IsOurs isOurs;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    std::map<xcb_window_t, EdgeStrut> docks; // every dock of the list, with or without struts
};

} // namespace os::x11
