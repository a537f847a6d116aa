// The messages os::Desktop posts to a window's own port to hand it display events, and the
// window's own housekeeping messages. Internal to the window system: they are addressed to
// the window itself, never to a view, and applications never see them.
//
// Fields: "where" (Point, screen), "buttons" and "button" (int32 masks), "time" (int32, the
// display's millisecond timestamp of a press or release, as the backend gave it), "delta" (Point),
// "text" and "raw" (String), "qualifiers" (int32), "frame" and "rect" (Rect), "active" (bool),
// "barrier" (pointer, WaitIdle's).
#pragma once

#include <cstdint>

#include "core/Geometry.h"
#include "core/Message.h"

namespace os {

enum : int32_t {
    WM_POINTER_MOVED = 0x5f570001,
    WM_POINTER_LEFT,
    WM_BUTTON_DOWN,
    WM_BUTTON_UP,
    WM_WHEEL,
    WM_KEY_DOWN,
    WM_KEY_UP,
    WM_CLOSE_REQUESTED,
    WM_EXPOSED,
    WM_CONFIGURED,
    WM_ACTIVATED,     // "active": the window gained or lost keyboard focus
    WM_TAKE_FOCUS,    // the user clicked an inactive window: make it the active one
    WM_PAINT,         // a coalesced paint request from Invalidate
    WM_SYNC,          // WaitIdle's round trip
    WM_FORCE_QUIT,    // the desktop is shutting down: quit without asking OkToQuit
    WM_GRAB_RETRY,    // timer id of a pop-up's retried input grab
    WM_FILES_DROPPED, // "where" and "uri" (String, one value each): handed to the view there
    // The desktop switched its colour scheme: repaint everything in the new colours.
    WM_COLOURS_CHANGED,
    // A close request's second step, posted behind what the input before the request posted.
    WM_CLOSE_AFTER_INPUT,
    WM_LAST = WM_CLOSE_AFTER_INPUT,
};

// A press (WM_BUTTON_DOWN) or release (WM_BUTTON_UP) at `where` on the screen: the one way
// these are built, by the desktop and by a menu handing a press back to its opener. `time`
// travels with it unchanged, so a press handed on is still timed when it really happened.
inline Message ButtonMessage(int32_t code, const Point& where, uint32_t button, uint32_t buttons,
                             uint32_t qualifiers, uint32_t time) {
    Message message(code);
    message.AddPoint("where", where);
    message.AddInt32("button", int32_t(button));
    message.AddInt32("buttons", int32_t(buttons));
    message.AddInt32("qualifiers", int32_t(qualifiers));
    message.AddInt32("time", int32_t(time));
    return message;
}

} // namespace os
