// The atoms the X11 backend speaks, interned once per connection.
//
// X atom names that begin with an underscore are written here without it: a leading
// underscore followed by a capital is reserved in C++.
#pragma once

#include <xcb/xcb.h>

#include <array>

namespace os::x11 {

// One list serves as the single source for every atom: each row pairs an enumerator with the exact
// string the server knows, and whatever expands the list gets both in the same order. A new atom
// therefore needs just one row. The string must carry the underscore the enumerator lacks, as in
// NET_WM_NAME and "_NET_WM_NAME"; a misspelt one still compiles but names a different atom. Every
// row but the last ends in a backslash.
#define DAWNRUN_X11_ATOMS(X)                                                                       \
    X(WM_PROTOCOLS, "WM_PROTOCOLS")                                                                \
    X(WM_DELETE_WINDOW, "WM_DELETE_WINDOW")                                                        \
    X(WM_CLIENT_MACHINE, "WM_CLIENT_MACHINE")                                                      \
    X(UTF8_STRING, "UTF8_STRING")                                                                  \
    X(CLIPBOARD, "CLIPBOARD")                                                                      \
    X(TARGETS, "TARGETS")                                                                          \
    X(INCR, "INCR")                                                                                \
    X(DAWNRUN_SELECTION, "DAWNRUN_SELECTION")                                                      \
    X(MOTIF_WM_HINTS, "_MOTIF_WM_HINTS")                                                           \
    X(NET_WM_NAME, "_NET_WM_NAME")                                                                 \
    X(NET_WM_PID, "_NET_WM_PID")                                                                   \
    X(NET_WM_ICON, "_NET_WM_ICON")                                                                 \
    X(NET_WM_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE")                                                   \
    X(NET_WM_WINDOW_TYPE_NORMAL, "_NET_WM_WINDOW_TYPE_NORMAL")                                     \
    X(NET_WM_WINDOW_TYPE_DIALOG, "_NET_WM_WINDOW_TYPE_DIALOG")                                     \
    X(NET_WM_WINDOW_TYPE_DOCK, "_NET_WM_WINDOW_TYPE_DOCK")                                         \
    X(NET_WM_WINDOW_TYPE_POPUP_MENU, "_NET_WM_WINDOW_TYPE_POPUP_MENU")                             \
    X(NET_WM_STRUT, "_NET_WM_STRUT")                                                               \
    X(NET_WM_STRUT_PARTIAL, "_NET_WM_STRUT_PARTIAL")                                               \
    X(NET_WM_DESKTOP, "_NET_WM_DESKTOP")                                                           \
    X(NET_WM_STATE, "_NET_WM_STATE")                                                               \
    X(NET_WM_STATE_ABOVE, "_NET_WM_STATE_ABOVE")                                                   \
    X(NET_WM_STATE_STICKY, "_NET_WM_STATE_STICKY")                                                 \
    X(NET_WM_STATE_MODAL, "_NET_WM_STATE_MODAL")                                                   \
    X(NET_WM_STATE_SKIP_TASKBAR, "_NET_WM_STATE_SKIP_TASKBAR")                                     \
    X(NET_ACTIVE_WINDOW, "_NET_ACTIVE_WINDOW")                                                     \
    X(NET_STARTUP_ID, "_NET_STARTUP_ID")                                                           \
    X(NET_STARTUP_INFO_BEGIN, "_NET_STARTUP_INFO_BEGIN")                                           \
    X(NET_STARTUP_INFO, "_NET_STARTUP_INFO")

// The values are positions in AtomTable, not the server's atom numbers, which differ from one
// server to another. WM_PROTOCOLS is 0 and WM_DELETE_WINDOW is 1; X11Connection's operator[] turns
// such a position into the real atom. Being a scoped enum, it does not convert silently to
// xcb_atom_t, so a position cannot slip into a request by mistake.
enum class Atom : int {
#define DAWNRUN_X11_ATOM_ENUM(id, name) id,
    // Keeps the first column of each row and drops the string. The comma after each name lets
    // COUNT follow as the last enumerator, where it equals the number of rows: 29 rows give
    // positions 0 to 28 and a table of 29 entries. An enumerator placed after COUNT would fall
    // outside the table.
    DAWNRUN_X11_ATOMS(DAWNRUN_X11_ATOM_ENUM)
#undef DAWNRUN_X11_ATOM_ENUM
        COUNT
};

using AtomTable = std::array<xcb_atom_t, size_t(Atom::COUNT)>;

// Interns every atom with one round trip. Atoms that could not be interned stay XCB_ATOM_NONE.
AtomTable InternAtoms(xcb_connection_t* connection);

} // namespace os::x11
