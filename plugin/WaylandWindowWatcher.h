// The window waits of the plug-in's start-up runs on a Wayland desktop. A window is the
// program's when the pid of its client is the program's or one the program started (KDE's
// window list tells it), or else when its app id names the program: see
// WindowNameNamesProgram (the wlroots list tells no pid). Each wait watches
// through a connection of its own, so a wait that has ended leaves nothing to wake up for.
#pragma once

#include <atomic>
#include <string>

#include "launch/ReadinessCondition.h"

class WaylandWindowWatcher : public WindowWatcher {
public:
    explicit WaylandWindowWatcher(std::string socketName) : socketName(std::move(socketName)) {}

    // A condition that never holds when the compositor cannot be reached or offers neither
    // list of toplevels (GNOME, weston): the wait then lasts until
    // its timeout, the Dock's standard error says why, once, and the record that window
    // waits cannot be met on this desktop.
    std::unique_ptr<ReadinessCondition> WatchForWindow(const RunStep& step) override;

private:
    std::string socketName;
    std::atomic<bool> toldWhyNot{false};
};
