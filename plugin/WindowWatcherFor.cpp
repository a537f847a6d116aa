/*
 * Asks the display's description for an X11 name first and its socket name second, and returns
 * null when both are empty, so callers must expect no watcher.
 */
#include "plugin/WindowWatcherFor.h"

#include "plugin/WaylandWindowWatcher.h"
#include "plugin/X11WindowWatcher.h"

std::shared_ptr<WindowWatcher> WindowWatcherFor(const os::DisplayBackend& display) {
    std::string x11 = X11WindowWatcher::DisplayNameOf(display.GetDescription().str());
    if (!x11.empty())
        return std::make_shared<X11WindowWatcher>(x11);
    // Only a compositor's display has a socket name.
    std::string socket = display.GetSocketName().str();
    if (!socket.empty())
        return std::make_shared<WaylandWindowWatcher>(socket);
    return nullptr;
}
