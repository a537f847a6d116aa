// The codes of input events: pointer transitions, mouse buttons, keyboard qualifiers and the
// text of keys that have none of their own.
//
// They sit below every display backend, which turns its platform's events into them, and
// below the views that receive them; a backend needs nothing else from the gui.
#pragma once

#include <cstdint>

namespace os {

// Pointer transition codes passed to MouseMove.
enum : int {
    MOUSE_INSIDE = 0,  // the pointer moves over the view; also the move that enters it
    MOUSE_EXITED = 2,  // the move that leaves the view
    MOUSE_OUTSIDE = 3, // a move outside the view while it holds the pointer (a button is down)
};

// Mouse buttons (a bit mask in `buttons`).
enum : uint32_t {
    MOUSE_BUT_PRIMARY = 1,
    MOUSE_BUT_SECONDARY = 2,
    MOUSE_BUT_TERTIARY = 4,
};

// Keyboard qualifiers.
enum : uint32_t {
    QUAL_SHIFT = 0x01,
    QUAL_CTRL = 0x02,
    QUAL_ALT = 0x04,
};

// KeyDown text for keys that have no text of their own.
constexpr const char* KEY_UP = "\x1b[A";
constexpr const char* KEY_DOWN = "\x1b[B";
constexpr const char* KEY_RIGHT = "\x1b[C";
constexpr const char* KEY_LEFT = "\x1b[D";
constexpr const char* KEY_HOME = "\x1b[H";
constexpr const char* KEY_END = "\x1b[F";
constexpr const char* KEY_PAGE_UP = "\x1b[5~";
constexpr const char* KEY_PAGE_DOWN = "\x1b[6~";
constexpr const char* KEY_DELETE = "\x1b[3~";
constexpr const char* KEY_BACKSPACE = "\x08";
constexpr const char* KEY_TAB = "\t";
constexpr const char* KEY_ENTER = "\n";
constexpr const char* KEY_ESCAPE = "\x1b";
constexpr const char* KEY_SPACE = " ";

} // namespace os
