// os::x11::X11TopLevelWatcher: watches of an X display's new top-level windows, each through
// an X11WindowWatch of its own, so a watch that has ended leaves nothing behind to wake up for.
//
// A window counts as X11WindowWatch counts it. In a Wayland session whose compositor shows
// the X display through XWayland and keeps no list of its toplevels (GNOME), the Wayland
// clients show no X window: such a watch says that their windows go unseen.
//
// Threading: as TopLevelWatcher.
#pragma once

#include <string>

#include "display/TopLevelWatch.h"

namespace os::x11 {

class X11TopLevelWatcher : public TopLevelWatcher {
public:
    // `displayName`: ":1".
    explicit X11TopLevelWatcher(std::string displayName) : displayName(std::move(displayName)) {}

    // A watch without one (and nothing to tell) when the display cannot be reached or does
    // not answer by `deadline`.
    TopLevelWatchStart Watch(TopLevelWatch::Deadline deadline) const override;

private:
    std::string displayName;
};

} // namespace os::x11
