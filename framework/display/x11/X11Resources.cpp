#include "display/x11/X11Resources.h"

#include "display/x11/X11Connection.h"

namespace os::x11 {

namespace {

// Property lengths are counted in 32-bit units; a database is rarely more than a few KiB,
// so a MiB is generous, and a longer one is read in more rounds.
constexpr uint32_t kChunkUnits = 256 * 1024;

} // namespace

std::string ReadResourceDatabase(const X11Connection& connection) {
    std::string text;
    for (uint32_t offset = 0;;) {
        xcb_get_property_cookie_t cookie =
            xcb_get_property(connection.Get(), false, connection.GetRoot(),
                             XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, offset, kChunkUnits);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection.Get(), cookie, nullptr));
        if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8)
            return text;
        int length = xcb_get_property_value_length(reply.get());
        text.append(static_cast<const char*>(xcb_get_property_value(reply.get())), size_t(length));
        if (reply->bytes_after == 0 || length == 0)
            return text;
        offset += uint32_t(length) / 4;
    }
}

} // namespace os::x11
