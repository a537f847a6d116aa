// The name the running Dock owns on the session bus: one per display, as the Dock claims one
// display at a time.
//
//   X11 display ":N" (or ":N.0")        org.dawnrun.Dock.x11_N
//   X11 display ":N.S", S other than 0  org.dawnrun.Dock.x11_N_S
//   Wayland socket "wayland-N"          org.dawnrun.Dock.wayland_N
//   a headless Dock                     org.dawnrun.Dock.headless
//
// Any other display name (a remote "host:0", an absolute socket path) is kept in the name
// with every byte but letters and digits written as "_" and two hex digits, so that two
// displays never share a name. The object is DOCK_BUS_PATH, its interface
// DOCK_BUS_INTERFACE.
#pragma once

#include <string>

namespace os {

inline constexpr const char* DOCK_BUS_PATH = "/org/dawnrun/Dock";
inline constexpr const char* DOCK_BUS_INTERFACE = "org.dawnrun.Dock";

enum class DockDisplayKind { X11, Wayland, Headless };

// `display` is $DISPLAY for X11 and the socket name ($WAYLAND_DISPLAY) for Wayland; it is
// not read for a headless Dock.
std::string DockBusName(DockDisplayKind kind, const std::string& display);

} // namespace os
