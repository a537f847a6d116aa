// os::x11::X11DropTarget: the receiving side of XDND, the X drag-and-drop protocol, for the
// windows that take drops (the Dock's strip). A window advertises itself with XdndAware;
// the drag source then sends XdndEnter, XdndPosition (answered with XdndStatus) and XdndDrop;
// the target converts the XdndSelection to text/uri-list into a property of its window and,
// once SelectionNotify brings it, reports the URIs and sends XdndFinished.
//
// Only sources that offer text/uri-list are accepted, and only copying is offered. One drag
// at a time, as the protocol has it.
// Threading: Advertise from any thread; HandleEvent on the event loop's thread only.
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/String.h"
#include "display/x11/X11Connection.h"

namespace os::x11 {

class X11DropTarget {
public:
    // The protocol version spoken (and the least one accepted from sources is 3).
    static constexpr uint32_t XDND_VERSION = 5;

    // Where a drop is reported: the X window it landed on, the root position, the URIs.
    using DropFunction = std::function<void(xcb_window_t window, const Point& screen,
                                            const std::vector<String>& uris)>;

    explicit X11DropTarget(const X11Connection& connection); // interns the XDND atoms
    X11DropTarget(const X11DropTarget&) = delete;
    X11DropTarget& operator=(const X11DropTarget&) = delete;

    void Advertise(xcb_window_t window) const;

    // Takes the XDND client messages to our windows and the SelectionNotify of a drop; true
    // when it did. `isOurs` tells whether a window takes drops; `drop` gets each drop.
    bool HandleEvent(const xcb_generic_event_t& event,
                     const std::function<bool(xcb_window_t)>& isOurs, const DropFunction& drop);

private:
    enum Name {
        AWARE,
        ENTER,
        POSITION,
        STATUS,
        LEAVE,
        DROP,
        FINISHED,
        SELECTION,
        TYPE_LIST,
        ACTION_COPY,
        URI_LIST,
        TRANSFER_PROPERTY,
        NAME_COUNT
    };

    void Enter(const xcb_client_message_event_t& event);
    void Position(const xcb_client_message_event_t& event);
    void Drop(const xcb_client_message_event_t& event);
    void Deliver(const xcb_selection_notify_event_t& notify, const DropFunction& drop);
    bool SourceOffersUris(xcb_window_t source) const;
    void SendToSource(xcb_atom_t type, const uint32_t (&data)[5]) const;
    void Finish(bool accepted);
    void Reset();

    const X11Connection& connection; // observer
    xcb_atom_t atoms[NAME_COUNT] = {};

    // The drag in progress (source 0: none).
    xcb_window_t source = 0;
    xcb_window_t target = 0;
    uint32_t version = 0;
    bool acceptable = false;
    bool dropping = false; // waiting for the SelectionNotify of a drop
    Point lastPosition;    // root coordinates of the last XdndPosition
};

} // namespace os::x11
