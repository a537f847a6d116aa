// os::x11::X11Monitors: the monitors of an X screen, from RandR 1.5 (GetMonitors, which also
// knows the monitors `xrandr --setmonitor` makes), else Xinerama (also where it knows more
// than RandR does), else the whole screen.
//
// It asks for RandR's change events on the root window; IsChangeEvent tells them apart so
// the event loop reads the monitors again.
//
// Threading: Read() and IsChangeEvent() may be called from any thread (xcb serialises the
// requests); nothing here changes after construction.
#pragma once

#include <xcb/xcb.h>

#include <vector>

#include "display/Backend.h"
#include "display/x11/X11Connection.h"

namespace os::x11 {

class X11Monitors {
public:
    explicit X11Monitors(const X11Connection& connection); // must outlive it

    // The monitors now: one per RandR monitor (exactly one of them primary) or Xinerama
    // screen ("XINERAMA-0", ...), else one named "" over the whole screen of `screenSize`.
    std::vector<DisplayMonitor> Read(const IPoint& screenSize) const;
    // A RandR event that may have changed the monitors.
    bool IsChangeEvent(const xcb_generic_event_t& event) const;

private:
    std::vector<DisplayMonitor> ReadRandr() const;
    std::vector<DisplayMonitor> ReadXinerama() const;
    String AtomName(xcb_atom_t atom) const;

    const X11Connection& connection;
    bool hasMonitors = false; // RandR 1.5
    bool hasXinerama = false;
    uint8_t randrFirstEvent = 0;
};

} // namespace os::x11
