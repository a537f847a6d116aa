// The window waits of the plug-in's start-up runs on an X11 desktop: each wait watches the
// display through an X11WindowWatch of its own, so a wait that has ended leaves nothing
// behind to wake up for.
#pragma once

#include <atomic>
#include <string>

#include "launch/ReadinessCondition.h"

class X11WindowWatcher : public WindowWatcher {
public:
    explicit X11WindowWatcher(std::string displayName) : displayName(std::move(displayName)) {}

    // A window is the program's when its _NET_WM_PID or, through the X-Resource extension,
    // the pid of the client that made it names the program or a process it started, or when
    // its WM_CLASS names one of them (WindowNameNamesProgram). The condition never holds
    // when the display cannot be reached or does not answer (the wait then lasts until its
    // timeout). In a Wayland session whose compositor keeps no list of toplevels (GNOME),
    // where Wayland programs show no X window, an unmet wait is recorded as one that cannot
    // be met on this desktop, and the Dock's standard error says so once.
    std::unique_ptr<ReadinessCondition> WatchForWindow(const RunStep& step) override;

    // The display name of a backend described as "X11 display :1", or "" for any other.
    static std::string DisplayNameOf(const std::string& backendDescription);

private:
    std::string displayName;
    std::atomic<bool> toldWhyNot{false};
};
