/*
 * Fetches the raw XSETTINGS bytes through a chain of blocking round trips: names become atoms, the
 * selection atom gives its owner window, and that window's property gives the bytes. Each step
 * needs the one before it, and a failed step ends the chain with an empty string.
 */
#include "display/x11/X11XSettings.h"

#include <cstring>

#include "display/x11/X11Connection.h"

namespace os::x11 {

namespace {

// Settings are a few KiB; a longer property is cut there, and its parser stops cleanly.
constexpr uint32_t MAX_SETTINGS_UNITS = 256 * 1024;

xcb_atom_t Intern(xcb_connection_t* connection, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

std::string ReadXSettings(const X11Connection& connection) {
    xcb_connection_t* c = connection.Get();
    // The selection is per screen: index 0 asks for _XSETTINGS_S0.
    xcb_atom_t selection = Intern(c, "_XSETTINGS_S" + std::to_string(connection.GetScreenIndex()));
    xcb_atom_t property = Intern(c, "_XSETTINGS_SETTINGS");
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return "";
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return "";
    // The length counts 32-bit units, so the cap is 1 MiB. An owner that vanished since the last
    // reply yields a null reply here.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, false, owner->owner, property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, MAX_SETTINGS_UNITS),
                               nullptr));
    // A property that is not set comes back with format 0 and stops here too.
    if (!reply || reply->format != 8)
        return "";
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}

} // namespace os::x11
