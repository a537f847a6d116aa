// os::X11Display::EventTranslator: turns X events into DisplaySink calls.
//
// Pointer positions are the events' root coordinates, which are screen coordinates. A
// LeaveNotify is held back until the next event: when that is an EnterNotify into another of
// our surfaces the pointer only moved between them, and no PointerLeft is reported. The pair
// may arrive in two reads, so a leave onto another of our surfaces also waits out the end of
// the queue.
//
// Threading: the event loop's thread only; it takes the display's lock to look at surfaces
// and releases it before it calls the sink.
#pragma once

#include <xcb/xcb.h>

#include "display/x11/X11Display.h"

namespace os {

class X11Display::EventTranslator {
public:
    EventTranslator(X11Display& display, DisplaySink* sink) : display(display), sink(sink) {}

    void Handle(const xcb_generic_event_t& event);
    // Every event read so far has been handled.
    void QueueEmpty();
    void Lost();

private:
    void Expose(const xcb_expose_event_t& event);
    void Configure(const xcb_configure_notify_event_t& event);
    void ScreenResized(const IPoint& size);
    void Reparent(const xcb_reparent_notify_event_t& event);
    void Map(xcb_window_t window, bool mapped);
    void ClientMessage(const xcb_client_message_event_t& event);
    void Motion(const xcb_motion_notify_event_t& event);
    void Button(const xcb_button_press_event_t& event, bool press);
    void Key(const xcb_key_press_event_t& event, bool press);
    void Crossing(const xcb_enter_notify_event_t& event, bool enter);
    void Focus(const xcb_focus_in_event_t& event, bool in);
    void FlushLeave();
    bool HandleDrop(const xcb_generic_event_t& event);
    // Monitors and other panels that changed, and strips placed elsewhere than asked
    // (X11DisplayLayout.cpp); true when the event was one of those alone.
    bool LayoutEvent(const xcb_generic_event_t& event);

    X11Display& display; // observer: owns the translator
    DisplaySink* sink;   // observer
    surface_id pendingLeave = 0;
    Point pendingLeaveAt; // screen
};

} // namespace os
