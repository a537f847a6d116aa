// The XSETTINGS of the screen, as its settings daemon (the owner of the _XSETTINGS_S<screen>
// selection) holds them in its _XSETTINGS_SETTINGS property; read once, like the resource
// database.
//
// Threading: call it from any thread; it only sends requests and waits for their replies.
#pragma once

#include <string>

namespace os::x11 {

class X11Connection;

// The property's bytes (see display/XSettings.h); empty when no daemon runs.
std::string ReadXSettings(const X11Connection& connection);

} // namespace os::x11
