// The X resource database the desktop loaded with xrdb (the root window's RESOURCE_MANAGER
// property), read once: it is where desktops put the font resolution (Xft.dpi) that every
// X toolkit follows.
//
// Threading: call it from any thread; it only sends a request and waits for its reply.
#pragma once

#include <string>

namespace os::x11 {

class X11Connection;

// The database's text; empty when the property is missing or cannot be read.
std::string ReadResourceDatabase(const X11Connection& connection);

} // namespace os::x11
