// os::wayland::WaylandTopLevelWatcher: watches of a Wayland compositor's new toplevels, each
// through a WaylandToplevelWatch (and a connection) of its own, so a watch that has ended
// leaves nothing behind to wake up for. Only KDE's window list tells a window's pid; on the
// wlroots list the app id is all there is.
//
// Threading: as TopLevelWatcher.
#pragma once

#include <string>

#include "display/TopLevelWatch.h"

namespace os::wayland {

class WaylandTopLevelWatcher : public TopLevelWatcher {
public:
    // `socketName`: "wayland-1", or a path.
    explicit WaylandTopLevelWatcher(std::string socketName) : socketName(std::move(socketName)) {}

    // Without a watch, saying why, when no compositor answers by `deadline`; with every
    // window unseen as well when it answers but keeps no list of toplevels (GNOME, weston).
    TopLevelWatchStart Watch(TopLevelWatch::Deadline deadline) const override;

private:
    std::string socketName;
};

} // namespace os::wayland
