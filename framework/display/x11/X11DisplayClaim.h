// os::x11::X11DisplayClaim: a name claimed on an X display for the life of the object, as
// window managers and tray hosts claim theirs: the owner of the selection <name>_S<screen>.
// A second program that finds the selection owned knows that the first one runs.
//
// It holds a connection of its own, so that taking the selection (which needs a server
// timestamp, read from an event) never competes with the backend's event thread, and so
// that the server lets the selection go the moment the process ends.
//
// Threading: construct and destroy on one thread; nothing else is called.
#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <string>

#include "core/Types.h"

namespace os::x11 {

class X11DisplayClaim {
public:
    // Claims `name` on `displayName`. OK: `claim` holds it. E_EXISTS: another client owns
    // it. E_ERROR: the display could not be reached; `why` says why.
    static status_t Take(const std::string& displayName, const std::string& name,
                         std::unique_ptr<X11DisplayClaim>* claim, std::string* why);
    // Gives the name back and waits until the server has it, so the next claimant finds it
    // free at once.
    ~X11DisplayClaim();
    X11DisplayClaim(const X11DisplayClaim&) = delete;
    X11DisplayClaim& operator=(const X11DisplayClaim&) = delete;

private:
    explicit X11DisplayClaim(xcb_connection_t* connection) : connection(connection) {}

    xcb_connection_t* connection;
    xcb_atom_t selection = XCB_ATOM_NONE; // set once it is ours
    xcb_timestamp_t claimedAt = XCB_CURRENT_TIME;
};

} // namespace os::x11
