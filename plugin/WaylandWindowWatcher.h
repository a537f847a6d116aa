// The window waits of the plug-in's start-up runs on a Wayland desktop. The compositor's list
// of toplevels (the wlroots foreign-toplevel protocol) tells no pid, so a window is the
// program's when its app id names the program: see AppIdNamesProgram. Each wait watches
// through a connection of its own, so a wait that has ended leaves nothing to wake up for.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "launch/ReadinessCondition.h"

class WaylandWindowWatcher : public WindowWatcher {
public:
    explicit WaylandWindowWatcher(std::string socketName) : socketName(std::move(socketName)) {}

    // A condition that never holds when the compositor cannot be reached or keeps no list
    // of toplevels (GNOME, KDE): the wait then lasts until its timeout, and the Dock's
    // standard error says why, once.
    std::unique_ptr<ReadinessCondition> WatchForWindow(const RunStep& step) override;

    // Whether a toplevel's app id names a program known by these names (the file names of
    // its processes and of the entry's path), ignoring case: the app id is one of them or,
    // in reverse-domain form, ends in one ("org.gnome.Nautilus" for "nautilus"), also with
    // a name's extension left off ("panel" for "panel.sh") and a ".desktop" left off the
    // app id.
    static bool AppIdNamesProgram(const std::string& appId, const std::vector<std::string>& names);

private:
    std::string socketName;
    std::atomic<bool> toldWhyNot{false};
};
