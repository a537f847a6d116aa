#include "display/x11/X11DisplayClaim.h"

#include <fcntl.h>

#include <cstdlib>
#include <string>

#include "display/x11/X11Connection.h"

namespace os::x11 {

namespace {

constexpr int16_t OFF_SCREEN = -100;
constexpr uint32_t MANAGER_EVENT_FORMAT = 32;

xcb_atom_t InternAtom(xcb_connection_t* c, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t OwnerOf(xcb_connection_t* c, xcb_atom_t selection) {
    Reply<xcb_get_selection_owner_reply_t> reply{
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr)};
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

// ICCCM: a selection is taken with a real server time, never CurrentTime. A zero-length
// append to a property of our own window is the usual way to get one: its PropertyNotify
// carries the time. Only this window's events come on this connection.
xcb_timestamp_t ServerTime(xcb_connection_t* c, xcb_window_t window) {
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        "");
    xcb_flush(c);
    while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
    }
    return XCB_CURRENT_TIME;
}

xcb_window_t CreateOwnerWindow(xcb_connection_t* c, const xcb_screen_t& screen) {
    xcb_window_t window = xcb_generate_id(c);
    uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE}; // override-redirect, events
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, OFF_SCREEN, OFF_SCREEN, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    return window;
}

// Tells clients that wait for a manager of this selection that one is here (ICCCM 2.8).
void AnnounceOwner(xcb_connection_t* c, const xcb_screen_t& screen, xcb_atom_t selection,
                   xcb_window_t owner, xcb_timestamp_t time) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = MANAGER_EVENT_FORMAT;
    message.window = screen.root;
    message.type = InternAtom(c, "MANAGER");
    message.data.data32[0] = time;
    message.data.data32[1] = selection;
    message.data.data32[2] = owner;
    xcb_send_event(c, 0, screen.root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

} // namespace

status_t X11DisplayClaim::Take(const std::string& displayName, const std::string& name,
                               std::unique_ptr<X11DisplayClaim>* claim, std::string* why) {
    int screenIndex = 0;
    xcb_connection_t* c = xcb_connect(displayName.c_str(), &screenIndex);
    std::unique_ptr<X11DisplayClaim> held(new X11DisplayClaim(c));
    // A program the Dock starts that kept the connection open would keep the claim alive
    // after the Dock has gone.
    fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
    const xcb_screen_t* screen = xcb_connection_has_error(c) ? nullptr : ScreenOf(c, screenIndex);
    if (!screen) {
        *why = "cannot connect to X11 display " + displayName;
        return E_ERROR;
    }
    std::string selectionName = name + "_S" + std::to_string(screenIndex);
    xcb_atom_t selection = InternAtom(c, selectionName);
    xcb_window_t window = CreateOwnerWindow(c, *screen);
    xcb_timestamp_t time = ServerTime(c, window);
    // Looking and taking under a server grab: two programs starting at once cannot both
    // find the selection free.
    xcb_grab_server(c);
    xcb_window_t owner = OwnerOf(c, selection);
    if (owner == XCB_NONE) {
        xcb_set_selection_owner(c, window, selection, time);
        owner = OwnerOf(c, selection);
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    if (xcb_connection_has_error(c)) {
        *why = "the X11 display " + displayName + " went away";
        return E_ERROR;
    }
    if (owner != window) {
        *why = selectionName + " is owned by window " + std::to_string(owner);
        return E_EXISTS;
    }
    AnnounceOwner(c, *screen, selection, window, time);
    xcb_flush(c);
    held->selection = selection;
    held->claimedAt = time;
    *claim = std::move(held);
    return OK;
}

X11DisplayClaim::~X11DisplayClaim() {
    if (selection != XCB_ATOM_NONE && !xcb_connection_has_error(connection)) {
        xcb_set_selection_owner(connection, XCB_NONE, selection, claimedAt);
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    // A process that ends without this loses the selection with its connection all the same.
    xcb_disconnect(connection);
}

} // namespace os::x11
