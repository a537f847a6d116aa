// os::x11::X11Connection: one XCB connection with the screen, visual and atoms the backend
// draws with, and small helpers for the requests it sends again and again.
//
// Threading: xcb serialises its own use of the socket, so every method may be called from
// any thread; everything here is fixed after construction. Reading events is the event
// loop's job alone (see X11EventLoop).
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/x11/X11Atoms.h"

namespace os::x11 {

// Owns a reply or event that xcb allocated with malloc.
struct FreeDeleter {
    void operator()(void* pointer) const { free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Screen `index` of the server's setup, or null.
xcb_screen_t* ScreenOf(xcb_connection_t* connection, int index);

class X11Connection {
public:
    // Connects to `displayName` (null: $DISPLAY). Throws std::runtime_error when there is no
    // server or its screen has no 24- or 32-bit TrueColor visual that holds CS_RGB32 pixels.
    explicit X11Connection(const char* displayName = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* Get() const { return connection; }
    const xcb_screen_t& GetScreen() const { return *screen; }
    xcb_window_t GetRoot() const { return screen->root; }
    int GetScreenIndex() const { return screenIndex; }
    xcb_visualid_t GetVisual() const { return visual; }
    uint8_t GetDepth() const { return depth; }
    xcb_colormap_t GetColormap() const { return colormap; }
    // Pixels must be byte-swapped when the server's image byte order is not the host's.
    bool ImageNeedsSwap() const { return imageNeedsSwap; }
    // The largest request the server takes, in bytes (with BIG-REQUESTS when it has it).
    size_t GetMaxRequestBytes() const { return maxRequestBytes; }
    xcb_atom_t operator[](Atom atom) const { return atoms[size_t(atom)]; }
    int GetFd() const { return xcb_get_file_descriptor(connection); }
    bool HasError() const { return xcb_connection_has_error(connection) != 0; }
    // ":1", as the description of the display shows it.
    const std::string& GetDisplayName() const { return displayName; }

    // Property helpers; format 32 values are given as uint32_t as X11 wants them on the wire.
    void SetValues(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   const std::vector<uint32_t>& values) const;
    void SetBytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                  const std::string& bytes) const;
    void DeleteProperty(xcb_window_t window, xcb_atom_t property) const;

private:
    void FindVisual();

    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr; // observer into xcb's setup data
    int screenIndex = 0;
    xcb_visualid_t visual = 0;
    uint8_t depth = 0;
    xcb_colormap_t colormap = 0;
    bool imageNeedsSwap = false;
    size_t maxRequestBytes = 0;
    AtomTable atoms{};
    std::string displayName;
};

} // namespace os::x11
