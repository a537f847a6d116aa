/*
 * Routes each X event to the one handler that wants it and reports the outcome to the sink in
 * terms of surface ids and screen coordinates. Handle offers an event first to the keyboard, the
 * clipboard, the drop target and the layout code, and switches on its type only if none of them
 * takes it. Handlers that touch a surface's state look it up under the display's lock and leave
 * that scope before calling the sink. Pointer leaves are the one thing carried from event to
 * event: Crossing stores them, and a later event or QueueEmpty settles them.
 */
#include "display/x11/X11EventTranslator.h"

#include "core/InputCodes.h"
#include "display/x11/X11Clipboard.h"
#include "display/x11/X11Connection.h"
#include "display/x11/X11DropTarget.h"
#include "display/x11/X11Keyboard.h"
#include "display/x11/X11Surface.h"

namespace os {

using namespace x11;

namespace {

// MOUSE_BUT_* for X buttons 1 to 3: X numbers the middle button 2 and the right one 3.
constexpr uint32_t buttonBits[] = {0, MOUSE_BUT_PRIMARY, MOUSE_BUT_TERTIARY, MOUSE_BUT_SECONDARY};

// Works on the state mask of a core event, which holds every button down at once: masks 1 and 3
// together give MOUSE_BUT_PRIMARY | MOUSE_BUT_SECONDARY.
uint32_t ButtonsOf(uint16_t state) {
    uint32_t buttons = 0;
    if (state & XCB_BUTTON_MASK_1)
        buttons |= MOUSE_BUT_PRIMARY;
    if (state & XCB_BUTTON_MASK_2)
        buttons |= MOUSE_BUT_TERTIARY;
    if (state & XCB_BUTTON_MASK_3)
        buttons |= MOUSE_BUT_SECONDARY;
    return buttons;
}

// The keys held at a click, from the core event's modifier state (Mod1 is Alt).
uint32_t QualifiersOf(uint16_t state) {
    uint32_t qualifiers = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        qualifiers |= QUAL_SHIFT;
    if (state & XCB_MOD_MASK_CONTROL)
        qualifiers |= QUAL_CTRL;
    if (state & XCB_MOD_MASK_1)
        qualifiers |= QUAL_ALT;
    return qualifiers;
}

Point RootPosition(int16_t x, int16_t y) {
    return {float(x), float(y)};
}

} // namespace

void X11Display::EventTranslator::Handle(const xcb_generic_event_t& event) {
    // The order matters: the first to return true ends the handling, and an event taken here does
    // not release a held-back leave.
    if (display.keyboard->HandleEvent(event) || display.clipboard->HandleEvent(event) ||
        HandleDrop(event) || LayoutEvent(event))
        return;
    uint8_t type = event.response_type & 0x7f;
    // A held-back leave goes out before any other kind of event is dispatched, so the sink sees
    // PointerLeft in its proper order. An EnterNotify is exempt because Crossing may cancel the
    // leave instead.
    if (type != XCB_ENTER_NOTIFY)
        FlushLeave();
    switch (type) {
    case XCB_EXPOSE:
        Expose(reinterpret_cast<const xcb_expose_event_t&>(event));
        break;
    case XCB_CONFIGURE_NOTIFY:
        Configure(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
        break;
    case XCB_REPARENT_NOTIFY:
        Reparent(reinterpret_cast<const xcb_reparent_notify_event_t&>(event));
        break;
    case XCB_MAP_NOTIFY:
        Map(reinterpret_cast<const xcb_map_notify_event_t&>(event).window, true);
        break;
    case XCB_UNMAP_NOTIFY:
        Map(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window, false);
        break;
    case XCB_CLIENT_MESSAGE:
        ClientMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
        break;
    case XCB_MOTION_NOTIFY:
        Motion(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        // xcb declares the release event as the same struct as the press, so one cast serves both;
        // the same holds for key, crossing and focus pairs below.
        Button(reinterpret_cast<const xcb_button_press_event_t&>(event), type == XCB_BUTTON_PRESS);
        break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        Key(reinterpret_cast<const xcb_key_press_event_t&>(event), type == XCB_KEY_PRESS);
        break;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        Crossing(reinterpret_cast<const xcb_enter_notify_event_t&>(event),
                 type == XCB_ENTER_NOTIFY);
        break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
        Focus(reinterpret_cast<const xcb_focus_in_event_t&>(event), type == XCB_FOCUS_IN);
        break;
    default: // errors of requests nobody waits for, and events we did not ask for
        break;
    }
}

// The window is looked up again when the drop is delivered, because the URIs arrive some events
// after the drag began and the surface may be gone by then.
bool X11Display::EventTranslator::HandleDrop(const xcb_generic_event_t& event) {
    return display.dropTarget->HandleEvent(
        event, [this](xcb_window_t window) { return display.FindSurface(window) != 0; },
        [this](xcb_window_t window, const Point& screen, const std::vector<String>& uris) {
            if (surface_id surface = display.FindSurface(window))
                sink->FilesDropped(surface, screen, uris);
        });
}

void X11Display::EventTranslator::Lost() {
    int error = xcb_connection_has_error(display.connection->Get());
    String reason = error == XCB_CONN_ERROR
                        ? String("the X server closed the connection")
                        : String::Format("the X11 connection failed (error %i)", error);
    // Pending clipboard work is failed before the sink hears of the loss, as no reply can arrive
    // on this connection any more.
    display.clipboard->FailPending();
    sink->DisplayLost(reason);
}

// Collects the rectangles of a run in the surface and reports them once: with counts 2, 1, 0 only
// the third event reaches the sink.
void X11Display::EventTranslator::Expose(const xcb_expose_event_t& event) {
    surface_id id;
    Rect damage;
    {
        std::lock_guard guard(display.lock);
        id = display.FindSurfaceLocked(event.window);
        if (!id)
            return;
        X11Surface& surface = *display.surfaces.at(id);
        // Right and bottom are inclusive: x 10 and width 5 give columns 10 to 14.
        surface.AddExposed(Rect(event.x, event.y, float(event.x + event.width - 1),
                                float(event.y + event.height - 1)));
        // `count` says how many more Expose events of this run follow.
        if (event.count != 0)
            return;
        // Taken while the lock is held, but reported after the block has released it.
        damage = surface.TakeExposed();
    }
    if (damage.IsValid())
        sink->Exposed(id, damage);
}

// Works out the window's frame in root coordinates, then either has a strip put back, ignores an
// unchanged frame, or records the new one and reports it. The lock is taken twice, so that it is
// not held during the round trip in between.
void X11Display::EventTranslator::Configure(const xcb_configure_notify_event_t& event) {
    // A client that selects substructure events on a parent gets a second copy, with `event`
    // naming the parent; only the window's own copy counts.
    if (event.event != event.window)
        return;
    // The root is no surface; its new size is the new screen size and moves the strips.
    if (event.window == display.connection->GetRoot()) {
        ScreenResized({event.width, event.height});
        return;
    }
    surface_id id;
    bool reparented;
    {
        std::lock_guard guard(display.lock);
        id = display.FindSurfaceLocked(event.window);
        if (!id)
            return;
        reparented = display.surfaces.at(id)->IsReparented();
    }
    Point origin(event.x, event.y);
    // A real ConfigureNotify of a framed window is relative to the frame; the window
    // manager's synthetic one (ICCCM 4.1.5) is relative to the root.
    bool synthetic = event.response_type & 0x80;
    // Asks where the window's own corner (0, 0) lies on the root. A window at (4, 24) inside a
    // frame at (100, 200) yields (104, 224). A window directly on the root needs no translation,
    // since its coordinates are already the root's.
    if (reparented && !synthetic) {
        xcb_connection_t* c = display.connection->Get();
        Reply<xcb_translate_coordinates_reply_t> where{xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, event.window, display.connection->GetRoot(), 0, 0),
            nullptr)};
        // There is no reply if, for example, the window was destroyed meanwhile; the old frame
        // then stays.
        if (!where)
            return;
        origin = Point(where->dst_x, where->dst_y);
    }
    // Inclusive edges again: x 100 and width 200 end at column 299.
    Rect frame(origin.x, origin.y, origin.x + event.width - 1, origin.y + event.height - 1);
    {
        std::lock_guard guard(display.lock);
        // Looked up afresh, because the lock was released and another thread may have removed the
        // surface since.
        auto it = display.surfaces.find(id);
        if (it == display.surfaces.end())
            return;
        X11Surface& surface = *it->second;
        // A strip belongs at its edge: whoever moved it (a window manager placing it as an
        // ordinary window, or one that took over) gets it moved back.
        if (surface.IsDock() && surface.PutBackFrom(frame)) {
            xcb_flush(display.connection->Get());
            return;
        }
        // A real and a synthetic event can describe the same move, so a frame already known is not
        // reported twice.
        if (surface.GetFrame() == frame)
            return;
        surface.NoteFrame(frame);
    }
    sink->Configured(id, frame);
}

// A parent other than the root means that the window has been framed; Configure relies on this to
// tell which coordinates it gets. Going back to the root clears the mark.
void X11Display::EventTranslator::Reparent(const xcb_reparent_notify_event_t& event) {
    std::lock_guard guard(display.lock);
    if (surface_id id = display.FindSurfaceLocked(event.window))
        display.surfaces.at(id)->SetReparented(event.parent != display.connection->GetRoot());
}

void X11Display::EventTranslator::Map(xcb_window_t window, bool mapped) {
    std::lock_guard guard(display.lock);
    surface_id id = display.FindSurfaceLocked(window);
    if (!id)
        return;
    X11Surface& surface = *display.surfaces.at(id);
    surface.SetMapped(mapped);
    // Focus can only go to a viewable window; a request made before that is kept until now.
    if (mapped && surface.TakeFocusWhenMapped()) {
        // If the window later stops being viewable, the focus reverts to PointerRoot, where it
        // follows the pointer.
        xcb_set_input_focus(display.connection->Get(), XCB_INPUT_FOCUS_POINTER_ROOT, window,
                            XCB_CURRENT_TIME);
        xcb_flush(display.connection->Get());
    }
}

// Only the window manager's polite close request is handled. It is passed on as a request: nothing
// is destroyed here, and the sink decides.
void X11Display::EventTranslator::ClientMessage(const xcb_client_message_event_t& event) {
    const X11Connection& connection = *display.connection;
    if (event.type != connection[Atom::WM_PROTOCOLS] || event.format != 32 ||
        event.data.data32[0] != connection[Atom::WM_DELETE_WINDOW])
        return;
    if (surface_id id = display.FindSurface(event.window))
        sink->CloseRequested(id);
}

void X11Display::EventTranslator::Motion(const xcb_motion_notify_event_t& event) {
    // Recorded before the lookup, so the time advances even if the window is no longer a surface.
    display.lastInputTime = event.time;
    if (surface_id id = display.FindSurface(event.event))
        sink->PointerMoved(id, RootPosition(event.root_x, event.root_y), ButtonsOf(event.state));
}

// Splits X's button numbers into wheel notches (4 to 7) and real buttons (1 to 3). The position is
// in root coordinates, whichever window got the event.
void X11Display::EventTranslator::Button(const xcb_button_press_event_t& event, bool press) {
    display.lastInputTime = event.time;
    surface_id id = display.FindSurface(event.event);
    if (!id)
        return;
    Point where = RootPosition(event.root_x, event.root_y);
    uint8_t button = event.detail;
    if (button >= 4 && button <= 7) {
        // Wheel notches come as a press and a release of buttons 4 (up) to 7 (right).
        if (press) {
            // Indexed from button 4: button 5 picks entry 1, {0, 1}, one notch down. Releases are
            // dropped, so that a notch counts once.
            static constexpr Point deltas[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            sink->Wheel(id, where, deltas[button - 4]);
        }
        return;
    }
    // Extra side buttons are ignored, which also keeps the index within the four entries of
    // `buttonBits`.
    if (button < 1 || button > 3)
        return;
    // The state is the one before the event.
    uint32_t bit = buttonBits[button];
    // The changed button is therefore added or removed by hand. Pressing the left button while the
    // right is held passes secondary | primary; releasing it passes secondary alone.
    uint32_t held = ButtonsOf(event.state);
    uint32_t qualifiers = QualifiersOf(event.state);
    if (press)
        sink->ButtonDown(id, where, bit, held | bit, qualifiers, event.time);
    else
        sink->ButtonUp(id, where, bit, held & ~bit, qualifiers, event.time);
}

void X11Display::EventTranslator::Key(const xcb_key_press_event_t& event, bool press) {
    display.lastInputTime = event.time;
    surface_id id = display.FindSurface(event.event);
    if (!id)
        return;
    X11Keyboard::Key key = display.keyboard->Translate(event.detail, event.state);
    // A key that translates to no text is reported neither as pressed nor as released.
    if (key.text.empty())
        return;
    if (press)
        sink->KeyDown(id, key.text, key.rawText, key.qualifiers);
    else
        sink->KeyUp(id, key.text, key.rawText, key.qualifiers);
}

void X11Display::EventTranslator::Crossing(const xcb_enter_notify_event_t& event, bool enter) {
    // Crossings caused by grabs are the window system's own business: it knows its grabs.
    if (event.mode != XCB_NOTIFY_MODE_NORMAL)
        return;
    display.lastInputTime = event.time;
    surface_id id = display.FindSurface(event.event);
    if (!id)
        return;
    if (!enter) {
        FlushLeave();
        // The position is kept with the id because QueueEmpty needs it to see what lies under the
        // pointer.
        pendingLeave = id;
        pendingLeaveAt = RootPosition(event.root_x, event.root_y);
        return;
    }
    // The held-back leave is dropped without a report, and the move below tells the sink which
    // surface has the pointer now. An enter into an unknown window returns earlier and leaves it
    // pending.
    pendingLeave = 0;
    sink->PointerMoved(id, RootPosition(event.root_x, event.root_y), ButtonsOf(event.state));
}

// If another of our surfaces lies where the pointer left, its EnterNotify is probably still on the
// way, so the leave stays pending. Otherwise there is nothing to wait for, and without this flush
// an idle queue would hold PointerLeft back until the next event.
void X11Display::EventTranslator::QueueEmpty() {
    if (pendingLeave && !display.OtherSurfaceAt(pendingLeave, pendingLeaveAt))
        FlushLeave();
}

void X11Display::EventTranslator::FlushLeave() {
    // The id is cleared before the sink is called, so a leave is reported at most once, and a call
    // with none pending does nothing.
    if (surface_id id = std::exchange(pendingLeave, 0))
        sink->PointerLeft(id);
}

void X11Display::EventTranslator::Focus(const xcb_focus_in_event_t& event, bool in) {
    // Grabs move the focus only for their duration, and NotifyPointer events follow the
    // pointer under a PointerRoot focus: neither is the window being activated.
    if (event.mode == XCB_NOTIFY_MODE_GRAB || event.mode == XCB_NOTIFY_MODE_UNGRAB ||
        event.detail == XCB_NOTIFY_DETAIL_POINTER)
        return;
    // Changes that happen while a grab is active (XCB_NOTIFY_MODE_WHILE_GRABBED) do get here,
    // since they are real focus changes.
    if (surface_id id = display.FindSurface(event.event))
        sink->FocusChanged(id, in);
}

} // namespace os
