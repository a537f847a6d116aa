/*
 * Opens one connection to an X server and settles at construction what drawing depends on: screen,
 * visual, depth, colormap, request limit, byte order and atoms. The screen has to be found before
 * the visual, because the search walks that screen's depths. The property helpers only queue
 * requests; their callers decide when to flush.
 */
#include "display/x11/X11Connection.h"

#include <fcntl.h>

#include <bit>
#include <stdexcept>

#include "core/Translation.h"

namespace os::x11 {

// Counts `index` down while stepping through the screens, so 0 gives the first; an index past the
// end, or a negative one, gives null. The result points into xcb's setup data and is valid only
// while the connection is open.
xcb_screen_t* ScreenOf(xcb_connection_t* connection, int index) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem > 0; --index, xcb_screen_next(&it)) {
        if (index == 0)
            return it.data;
    }
    return nullptr;
}

namespace {

// The display part of a display name, ":1" from "host:1.0" or from $DISPLAY.
std::string DisplayPart(const char* displayName) {
    const char* name = displayName ? displayName : getenv("DISPLAY");
    std::string text = name ? name : "";
    size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return text;
    // Searching from the colon skips dots in the host: "my.host:1.0" has its colon at 7 and the
    // next dot at 9, which leaves ":1".
    size_t dot = text.find('.', colon);
    return text.substr(colon, dot == std::string::npos ? std::string::npos : dot - colon);
}

bool HoldsRgb32(const xcb_visualtype_t& visual) {
    return visual._class == XCB_VISUAL_CLASS_TRUE_COLOR && visual.red_mask == 0xff0000 &&
           visual.green_mask == 0x00ff00 && visual.blue_mask == 0x0000ff;
}

} // namespace

X11Connection::X11Connection(const char* name) {
    connection = xcb_connect(name, &screenIndex);
    // xcb_connect reports failure through an error state, not null, and even a failed connection
    // must be released with xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw std::runtime_error(
            TrFormat("cannot connect to the X server %s", DisplayPart(name).c_str()));
    }
    // The destructor does not run when a constructor throws, so the connection has to be closed
    // here.
    try {
        screen = ScreenOf(connection, screenIndex);
        if (!screen)
            throw std::runtime_error("the X server has no screen " + std::to_string(screenIndex));
        FindVisual();
    } catch (...) {
        xcb_disconnect(connection);
        throw;
    }
    // No program the Dock starts may inherit the display connection.
    fcntl(xcb_get_file_descriptor(connection), F_SETFD, FD_CLOEXEC);
    displayName = DisplayPart(name);
    // xcb counts the length in four-byte units: 65535 units are 262140 bytes.
    maxRequestBytes = size_t(xcb_get_maximum_request_length(connection)) * 4;
    bool serverLsbFirst = xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    imageNeedsSwap = serverLsbFirst != (std::endian::native == std::endian::little);
    atoms = InternAtoms(connection);
}

X11Connection::~X11Connection() {
    xcb_disconnect(connection);
}

void X11Connection::FindVisual() {
    // A ZPixmap of 32 bits per pixel holds CS_RGB32 words as they are; the root visual is
    // preferred so windows need no colormap of their own.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Depth is not storage size: a server may pack depth 24 into 24 bits per pixel, which would
    // not match 32-bit words.
    auto hasPixmapFormat = [setup](uint8_t wanted) {
        xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
        for (; it.rem > 0; xcb_format_next(&it)) {
            if (it.data->depth == wanted)
                return it.data->bits_per_pixel == 32;
        }
        return false;
    };
    xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen);
    for (; depths.rem > 0; xcb_depth_next(&depths)) {
        uint8_t candidateDepth = depths.data->depth;
        if ((candidateDepth != 24 && candidateDepth != 32) || !hasPixmapFormat(candidateDepth))
            continue;
        xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
        for (; visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            if (!HoldsRgb32(*visuals.data))
                continue;
            bool isRoot = visuals.data->visual_id == screen->root_visual;
            // The first match is kept as a fallback, and the root visual replaces it even when
            // found later.
            if (visual == 0 || isRoot) {
                visual = visuals.data->visual_id;
                depth = candidateDepth;
            }
            if (isRoot)
                break;
        }
    }
    if (visual == 0)
        throw std::runtime_error("the X screen has no 24-bit TrueColor visual");
    if (visual == screen->root_visual) {
        colormap = screen->default_colormap;
        return;
    }
    // A window whose visual differs from its parent's needs a colormap made for that visual, or
    // creating it fails with BadMatch.
    colormap = xcb_generate_id(connection);
    xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
}

void X11Connection::SetValues(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                              const std::vector<uint32_t>& values) const {
    // With format 32 the length counts values, not bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        uint32_t(values.size()), values.data());
}

void X11Connection::SetBytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                             const std::string& bytes) const {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        uint32_t(bytes.size()), bytes.data());
}

void X11Connection::DeleteProperty(xcb_window_t window, xcb_atom_t property) const {
    xcb_delete_property(connection, window, property);
}

} // namespace os::x11
