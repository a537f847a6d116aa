// os::x11::X11Keyboard: turns X key events into text with xkbcommon.
//
// The keymap and the keyboard state follow the server through XKB events (a new keyboard,
// a changed map, modifier and group changes), so text stays right after a layout switch.
// Threading: used on the event loop's thread only.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <string>

namespace os::x11 {

class X11Keyboard {
public:
    // A keyboard without the XKB extension gives no text (IsValid() is false).
    explicit X11Keyboard(xcb_connection_t* connection);
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    bool IsValid() const { return state != nullptr; }

    // Takes an XKB event and returns true; returns false for any other event.
    bool HandleEvent(const xcb_generic_event_t& event);

    struct Key {
        std::string text;    // UTF-8 text, or a KEY_* name; empty for keys without either
        std::string rawText; // the same for the key's first level, as if no modifier were held
        uint32_t qualifiers = 0;
    };
    // `state` is the modifier state of the key event.
    Key Translate(xcb_keycode_t keycode, uint16_t state) const;

private:
    bool LoadKeymap();

    xcb_connection_t* connection; // observer
    uint8_t eventBase = 0;
    int32_t deviceId = -1;
    xkb_context* context = nullptr; // owned, as are keymap and state
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
};

} // namespace os::x11
