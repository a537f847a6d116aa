/*
 * Keeps a map from each foreign dock window to the screen edge space it reserves, so that strips
 * can be laid out around it. Rescan rebuilds the map from the window manager's client list, and
 * HandleEvent keeps it current from PropertyNotify events, rereading a single strut where that is
 * enough. GetStruts only copies what is stored and makes no server request, while the Read methods
 * and IsDockWindow each block on a round trip. Nothing is read at construction, so the map stays
 * empty until the first Rescan. A failed or malformed property read counts as an empty one.
 */
#include "display/x11/X11EdgeDocks.h"

#include <algorithm>
#include <cstring>

namespace os::x11 {

namespace {

// The top bit marks events sent with SendEvent; without the mask those would not match their type.
constexpr uint8_t EVENT_TYPE_MASK = 0x7f;
// _NET_CLIENT_LIST is one value per window; far more than any desktop holds.
constexpr uint32_t MAX_CLIENT_LIST_WORDS = 1 << 16;
// Property lengths are requested in 32-bit words, and one atom takes one word.
constexpr uint32_t MAX_WINDOW_TYPES = 32;
// _NET_WM_STRUT_PARTIAL has twelve values and _NET_WM_STRUT four, so this limit covers both.
constexpr uint32_t PARTIAL_STRUT_WORDS = 12;
// A dock's strut changes come as PropertyNotify on its window.
constexpr uint32_t DOCK_EVENTS = XCB_EVENT_MASK_PROPERTY_CHANGE;

// Waits for the server's answer. The 0 asks the server to create the atom if it doesn't exist, so
// XCB_ATOM_NONE comes back only when the request fails.
xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

X11EdgeDocks::X11EdgeDocks(const X11Connection& connection, IsOurs isOurs)
    : connection(connection), isOurs(std::move(isOurs)),
      clientList(Intern(connection.Get(), "_NET_CLIENT_LIST")) {}

// Windows that left the client list drop out because only listed ones are put back into the map.
void X11EdgeDocks::Rescan() {
    std::map<xcb_window_t, EdgeStrut> previous = std::move(docks);
    // A moved-from map has an unspecified state, so it is cleared before it is filled again.
    docks.clear();
    for (xcb_window_t window : ReadClientList()) {
        // Must come before the event mask is set below: a client has one mask per window, and
        // setting it on a window of our own would replace the events selected there.
        if (isOurs(window))
            continue;
        // A known dock keeps its stored strut without a round trip, since its changes arrive as
        // PropertyNotify.
        if (previous.count(window)) {
            docks[window] = previous[window];
            continue;
        }
        if (!IsDockWindow(window))
            continue;
        // Events are selected before the strut is read, so a change made in between still brings a
        // PropertyNotify and is not missed.
        xcb_change_window_attributes(connection.Get(), window, XCB_CW_EVENT_MASK, &DOCK_EVENTS);
        ReadStrut(window);
    }
}

bool X11EdgeDocks::HandleEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & EVENT_TYPE_MASK) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (notify.window == connection.GetRoot() && notify.atom == clientList) {
        Rescan();
        return true;
    }
    if (!docks.count(notify.window))
        return false;
    if (notify.atom == connection[Atom::NET_WM_STRUT] ||
        notify.atom == connection[Atom::NET_WM_STRUT_PARTIAL])
        ReadStrut(notify.window);
    return true;
}

std::vector<EdgeStrut> X11EdgeDocks::GetStruts() const {
    std::vector<EdgeStrut> struts;
    for (const auto& [window, strut] : docks)
        struts.push_back(strut);
    return struts;
}

std::vector<xcb_window_t> X11EdgeDocks::ReadClientList() const {
    if (clientList == XCB_ATOM_NONE)
        return {};
    xcb_connection_t* c = connection.Get();
    Reply<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, connection.GetRoot(), clientList,
                                                XCB_ATOM_WINDOW, 0, MAX_CLIENT_LIST_WORDS),
                               nullptr)};
    // A property that is not set comes back with format 0, so this check covers it as well as a
    // wrong format.
    if (!reply || reply->format != 32)
        return {};
    auto* windows = static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 3 windows.
    return {windows, windows + xcb_get_property_value_length(reply.get()) / 4};
}

// A window may list several types in order of preference; it counts as a dock if the dock type is
// anywhere among those read.
bool X11EdgeDocks::IsDockWindow(xcb_window_t window) const {
    xcb_connection_t* c = connection.Get();
    Reply<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, window, connection[Atom::NET_WM_WINDOW_TYPE],
                                                XCB_ATOM_ATOM, 0, MAX_WINDOW_TYPES),
                               nullptr)};
    if (!reply || reply->format != 32)
        return false;
    auto* types = static_cast<xcb_atom_t*>(xcb_get_property_value(reply.get()));
    auto* end = types + xcb_get_property_value_length(reply.get()) / 4;
    return std::find(types, end, connection[Atom::NET_WM_WINDOW_TYPE_DOCK]) != end;
}

void X11EdgeDocks::ReadStrut(xcb_window_t window) {
    int width = connection.GetScreen().width_in_pixels;
    // EWMH: the partial form wins where a window sets both.
    std::optional<EdgeStrut> strut =
        StrutFromValues(ReadCardinals(window, connection[Atom::NET_WM_STRUT_PARTIAL]), width);
    if (!strut)
        strut = StrutFromValues(ReadCardinals(window, connection[Atom::NET_WM_STRUT]), width);
    // A dock without a strut is stored too, with a default one, because HandleEvent only follows
    // windows found in the map and must notice a strut set later.
    docks[window] = strut.value_or(EdgeStrut());
}

// Returns as many values as the property holds, up to twelve, and none on failure, so the caller
// must not assume a length.
std::vector<uint32_t> X11EdgeDocks::ReadCardinals(xcb_window_t window, xcb_atom_t property) const {
    xcb_connection_t* c = connection.Get();
    Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, PARTIAL_STRUT_WORDS),
        nullptr)};
    if (!reply || reply->format != 32)
        return {};
    auto* values = static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

} // namespace os::x11
