/*
 * Runs a private Xvfb server for the test and talks to it over one xcb connection. Start has to
 * succeed first: it learns the display number through a pipe, connects, and selects structure
 * events on the root window. The waits for windows, focus and grabs take events from the
 * connection's one queue through NextEvent and drop those that do not match, so they must be
 * called in the order in which the events are expected. Window queries and pixel reads are round
 * trips that take nothing from that queue. SendDeleteWindow stands outside the class and works on
 * a connection handed to it.
 */
#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace e2e {

namespace {

constexpr int DISPLAY_FD = 100; // Xvfb's end of the -displayfd pipe
constexpr milliseconds START_TIMEOUT{20000};

using Clock = std::chrono::steady_clock;

// xcb hands out replies, errors and events as malloc'ed blocks that the caller owns, so they need
// free() rather than delete.
struct FreeReply {
    void operator()(void* pointer) const { free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// Clamped at 0 because poll() takes a negative timeout as "wait forever". Fractions are cut off,
// so 0.9 ms left already counts as none.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return int(std::max<long long>(0, left));
}

// The display number Xvfb writes once it accepts connections.
bool ReadDisplayNumber(int fd, std::string* number) {
    // One deadline for the whole number: a byte that arrives does not extend it.
    const Clock::time_point deadline = Clock::now() + START_TIMEOUT;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, MillisecondsLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // Read byte by byte up to the newline: "99\n" appends '9' twice and then returns true. An
        // end of the pipe before the newline is a failure, even with digits already read.
        char c;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (c == '\n')
            return !number->empty();
        number->push_back(c);
    }
}

} // namespace

XSession::~XSession() {
    // xcb_connect never returns null, so a connection that failed is released here too. The client
    // hangs up before its server is told to end.
    if (connection != nullptr)
        xcb_disconnect(connection);
    if (server) {
        server->Signal(SIGTERM);
        server->Wait(START_TIMEOUT);
    }
}

// On failure `why` is set and whatever was already started stays in the members, where the
// destructor cleans it up.
bool XSession::Start(const std::string& screen, std::string* why) {
    if (FindProgram("Xvfb").empty()) {
        *why = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    server = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(DISPLAY_FD), "-screen", "0",
                                 screen, "-nolisten", "tcp", "-noreset"},
        EnvironmentWith({}), std::vector<Redirect>{{DISPLAY_FD, fds[1]}});
    // With the parent's copy of the write end closed, an Xvfb that dies early shows up as an end
    // of the pipe; otherwise the read would last until the deadline.
    close(fds[1]);
    std::string number;
    const bool ready = server->IsStarted() && ReadDisplayNumber(fds[0], &number);
    close(fds[0]);
    if (!ready) {
        *why = "Xvfb did not report a display";
        return false;
    }
    display = ":" + number;
    connection = xcb_connect(display.c_str(), nullptr);
    // A failed connect shows only here, as the pointer is non-null either way.
    if (xcb_connection_has_error(connection)) {
        *why = "no connection to " + display;
        return false;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Every top-level window of the Dock is a child of the root: there is no window manager.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The checked request waits for the server's answer; null means it was accepted. From here on,
    // maps, unmaps and destructions of the root's children are queued, even while no wait is
    // running.
    Reply<xcb_generic_error_t> error{xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask))};
    if (error) {
        *why = "the root window's events cannot be watched";
        return false;
    }
    return true;
}

// Returns the next event, which the caller must free, or null at the deadline or on a broken
// connection. The queue is looked at before the clock, so an event already there is delivered even
// when the deadline has passed.
xcb_generic_event_t* XSession::NextEvent(Clock::time_point deadline) {
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            return event;
        if (xcb_connection_has_error(connection))
            return nullptr;
        const int left = MillisecondsLeft(deadline);
        if (left == 0)
            return nullptr;
        // Reached only with an empty queue: xcb may have read events off the socket while fetching
        // a reply, and poll() would not report those. Its result can be ignored, since a timeout
        // or a signal just leads to another look at the queue and the clock.
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&readable, 1, left);
    }
}

std::optional<xcb_window_t> XSession::WaitForMap(const std::function<bool(xcb_window_t)>& accept,
                                                 milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Reply<xcb_generic_event_t> event{NextEvent(deadline)}) {
        // The top bit of the type marks events sent by another client with SendEvent; it is masked
        // off so that both kinds compare equal.
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        if (accept(mapped->window))
            return mapped->window;
    }
    return std::nullopt;
}

// The title is read once, when the map event is handled, so a window that gets its title later is
// not found.
std::optional<xcb_window_t> XSession::WaitForTitle(const std::string& title, milliseconds timeout) {
    return WaitForMap([&](xcb_window_t window) { return GetTitle(window) == title; }, timeout);
}

std::optional<xcb_window_t> XSession::WaitForPopup(milliseconds timeout) {
    return WaitForMap(
        [&](xcb_window_t window) {
            // A window that is already gone gives a null reply and is passed over. Pop-ups are
            // recognised by override_redirect, the flag that tells window managers to leave a
            // window alone.
            Reply<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr)};
            return attributes && attributes->override_redirect;
        },
        timeout);
}

// Unmapping is enough; the window need not be destroyed. Since this relies on events alone, a
// window whose unmap an earlier wait has already dropped is not noticed, and the wait runs to its
// deadline unless a destroy event follows.
bool XSession::WaitForGone(xcb_window_t window, milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Reply<xcb_generic_event_t> event{NextEvent(deadline)}) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_UNMAP_NOTIFY &&
            reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window == window)
            return true;
        if (type == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == window)
            return true;
    }
    return false;
}

bool XSession::WaitForFocus(xcb_window_t window, milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // Watched first, then asked: a focus that comes in between is seen either way.
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    // The server handles a connection's requests in order, so the event mask is in place before
    // this question is answered. Waiting for the reply also sends the buffered mask request.
    Reply<xcb_get_input_focus_reply_t> focus{
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)};
    if (focus && focus->focus == window)
        return true;
    while (Reply<xcb_generic_event_t> event{NextEvent(deadline)}) {
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
            continue;
        auto* in = reinterpret_cast<const xcb_focus_in_event_t*>(event.get());
        // Detail Pointer is sent to windows under the mouse pointer when the focus is not really
        // on them, so it does not count.
        if (in->event == window && in->detail != XCB_NOTIFY_DETAIL_POINTER)
            return true;
    }
    return false;
}

bool XSession::WaitForKeyboardGrab(xcb_window_t window, milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    // Asked by grabbing it ourselves: refused, another client holds it. Given back at once;
    // a menu that was refused meanwhile tries again.
    Reply<xcb_grab_keyboard_reply_t> grab{
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr)};
    if (grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED)
        return true;
    if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        // Without the flush the ungrab could sit in xcb's output buffer while NextEvent polls, and
        // the keyboard would stay grabbed by the test.
        xcb_flush(connection);
    }
    // A grab that activates moves the focus to its window as a focus change of mode Grab.
    while (Reply<xcb_generic_event_t> event{NextEvent(deadline)}) {
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
            continue;
        auto* in = reinterpret_cast<const xcb_focus_in_event_t*>(event.get());
        if (in->event == window && in->mode == XCB_NOTIFY_MODE_GRAB)
            return true;
    }
    return false;
}

xcb_atom_t XSession::Atom(const char* name) const {
    // The 0 (only_if_exists) makes the server create an unknown atom, so NONE comes back only when
    // there is no reply.
    Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length is counted in four-byte units, so at most 4096 bytes are read. A property that is not
// set gives an empty string, just like a failed request.
std::string XSession::Property(xcb_window_t window, xcb_atom_t property) const {
    Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr)};
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}

std::string XSession::GetTitle(xcb_window_t window) const {
    std::string title = Property(window, Atom("_NET_WM_NAME"));
    return title.empty() ? Property(window, XCB_ATOM_WM_NAME) : title;
}

// The geometry's own position is relative to the parent, so the window's origin (0, 0) is
// translated to the root instead. Width and height leave out the window's border.
WindowBox XSession::GetBox(xcb_window_t window) const {
    Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)};
    if (!geometry)
        return {};
    // Without a window manager the parent is the root, but ask rather than assume.
    Reply<xcb_translate_coordinates_reply_t> onScreen{xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr)};
    if (!onScreen)
        return {};
    return {onScreen->dst_x, onScreen->dst_y, geometry->width, geometry->height};
}

// The area must lie within the screen: the server refuses anything beyond it, and the result is
// then empty. An 80 by 9 strip gives 720 pixels, row by row, from 2880 bytes.
std::vector<uint32_t> XSession::GetScreenPixels(const WindowBox& area) const {
    Reply<xcb_get_image_reply_t> image{xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x), int16_t(area.y),
                      uint16_t(area.width), uint16_t(area.height), ~0u),
        nullptr)};
    std::vector<uint32_t> pixels(size_t(area.width) * size_t(area.height));
    // A 24-bit screen sends four bytes a pixel.
    if (!image || size_t(xcb_get_image_data_length(image.get())) < pixels.size() * 4)
        return {};
    memcpy(pixels.data(), xcb_get_image_data(image.get()), pixels.size() * 4);
    // The fourth byte carries no colour at this depth; clearing it lets equal colours compare
    // equal.
    for (uint32_t& pixel : pixels)
        pixel &= 0xffffff;
    return pixels;
}

void SendDeleteWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t protocols,
                      xcb_atom_t deleteWindow) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    // The receiver recognises the request by this type together with the delete atom in the first
    // data word.
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With no event mask the message goes to the client that made the window.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    // A round trip: once it is back the server has delivered the message. The X server
    // throws away what a client sent just before it hung up, unread, so a caller that
    // disconnects right after this (a one-shot tool does) would lose the request now and
    // then, and the window would seem to ignore it.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Returns once the request is delivered, not once the window has closed; WaitForGone tells that.
void XSession::AskToClose(xcb_window_t window) const {
    SendDeleteWindow(connection, window, Atom("WM_PROTOCOLS"), Atom("WM_DELETE_WINDOW"));
}

} // namespace e2e
