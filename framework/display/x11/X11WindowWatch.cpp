#include "display/x11/X11WindowWatch.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace os::x11 {

namespace {

struct Free {
    void operator()(void* pointer) const { free(pointer); }
};
template <typename T> using Owned = std::unique_ptr<T, Free>;

// The events of an xcb_generic_event_t's response_type, without the "sent" bit.
constexpr uint8_t EVENT_TYPE_MASK = 0x7f;
// _NET_CLIENT_LIST is one value per window; far more than any desktop holds.
constexpr uint32_t MAX_CLIENT_LIST_WORDS = 1 << 16;

uint32_t Intern(xcb_connection_t* connection, const char* name) {
    auto cookie =
        xcb_intern_atom(connection, 0, uint16_t(std::char_traits<char>::length(name)), name);
    Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

} // namespace

X11WindowWatch::X11WindowWatch(const char* displayName) {
    int screenNumber = 0;
    connection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw std::runtime_error("cannot connect to the X display");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;
    clientListAtom = Intern(connection, "_NET_CLIENT_LIST");
    pidAtom = Intern(connection, "_NET_WM_PID");
    // Selected before the snapshot below, so a window that comes in between is an event.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    bool present = false;
    for (uint32_t window : ReadClientList(&present))
        known.insert(window);
    Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (tree) {
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            known.insert(children[i]);
    }
}

X11WindowWatch::~X11WindowWatch() {
    xcb_disconnect(connection);
}

int X11WindowWatch::GetFd() const {
    // A connection the server closed stays readable for good: waiting on it would spin.
    return xcb_connection_has_error(connection) ? -1 : xcb_get_file_descriptor(connection);
}

std::vector<uint32_t> X11WindowWatch::ReadClientList(bool* present) {
    *present = false;
    if (clientListAtom == XCB_ATOM_NONE)
        return {};
    auto cookie = xcb_get_property(connection, 0, root, clientListAtom, XCB_ATOM_WINDOW, 0,
                                   MAX_CLIENT_LIST_WORDS);
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
        return {};
    *present = true;
    auto* windows = static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
    int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(windows, windows + count);
}

pid_t X11WindowWatch::ReadPid(uint32_t window) {
    if (pidAtom == XCB_ATOM_NONE)
        return 0;
    auto cookie = xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return pid_t(*static_cast<uint32_t*>(xcb_get_property_value(reply.get())));
}

void X11WindowWatch::Consider(uint32_t window, std::vector<pid_t>& pids) {
    if (!known.insert(window).second)
        return;
    pids.push_back(ReadPid(window));
}

void X11WindowWatch::Note(const void* generic, Changes& changes) const {
    auto* event = static_cast<const xcb_generic_event_t*>(generic);
    uint8_t type = event->response_type & EVENT_TYPE_MASK;
    if (type == XCB_PROPERTY_NOTIFY) {
        auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        changes.listChanged = changes.listChanged || property->atom == clientListAtom;
    } else if (type == XCB_MAP_NOTIFY) {
        auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (map->event == root && !map->override_redirect)
            changes.mapped.push_back(map->window);
    }
}

void X11WindowWatch::Apply(const Changes& changes, std::vector<pid_t>& pids) {
    bool managed = false;
    std::vector<uint32_t> clients = ReadClientList(&managed);
    if (changes.listChanged || managed) {
        for (uint32_t window : clients)
            Consider(window, pids);
    }
    // A window manager maps its frames, not the clients: only without one is a mapped
    // child of the root a program's window.
    if (!managed) {
        for (uint32_t window : changes.mapped)
            Consider(window, pids);
    }
}

std::vector<pid_t> X11WindowWatch::TakeNewWindows() {
    std::vector<pid_t> pids;
    Owned<xcb_generic_event_t> early;
    do {
        Changes changes;
        if (early)
            Note(early.get(), changes);
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection)})
            Note(event.get(), changes);
        Apply(changes, pids);
        // The round trips above read whatever the server sent meanwhile into xcb's queue,
        // where it no longer makes the descriptor readable: it is taken now, or the owner
        // would sleep past it.
        early.reset(xcb_poll_for_queued_event(connection));
    } while (early);
    return pids;
}

} // namespace os::x11
