// The plug-in's window watcher on a display the test names, as the Dock's display would give
// it: X11 on a private X server, Wayland on a private (or silent, or listless) compositor.
#pragma once

#include <memory>
#include <string>

#include "display/wayland/WaylandTopLevelWatcher.h"
#include "display/x11/X11TopLevelWatcher.h"
#include "plugin/DisplayWindowWatcher.h"

inline std::shared_ptr<WindowWatcher> X11Watcher(const std::string& display) {
    return DisplayWindowWatcher::For(std::make_shared<os::x11::X11TopLevelWatcher>(display));
}

inline std::shared_ptr<WindowWatcher> WaylandWatcher(const std::string& socket) {
    return DisplayWindowWatcher::For(std::make_shared<os::wayland::WaylandTopLevelWatcher>(socket));
}
