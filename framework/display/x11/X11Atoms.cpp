/*
 * Asks the X server for the number of each listed name and returns them in a table indexed by
 * Atom.
 */
#include "display/x11/X11Atoms.h"

#include <cstdlib>
#include <cstring>

namespace os::x11 {

namespace {

constexpr const char* atomNames[] = {
#define DAWNRUN_X11_ATOM_NAME(id, name) name,
    DAWNRUN_X11_ATOMS(DAWNRUN_X11_ATOM_NAME)
#undef DAWNRUN_X11_ATOM_NAME
};

static_assert(std::size(atomNames) == size_t(Atom::COUNT));

} // namespace

AtomTable InternAtoms(xcb_connection_t* connection) {
    // All requests first, then all replies: one round trip instead of one per atom.
    std::array<xcb_intern_atom_cookie_t, size_t(Atom::COUNT)> cookies;
    for (size_t i = 0; i < cookies.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(strlen(atomNames[i])), atomNames[i]);
    AtomTable atoms{};
    for (size_t i = 0; i < cookies.size(); ++i) {
        // Replies are collected in request order, so index i still matches its name; a failed one
        // gives null, which free accepts.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
    }
    return atoms;
}

} // namespace os::x11
