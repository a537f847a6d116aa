// The window waits of the plug-in's start-up runs on an X11 desktop: each wait watches the
// display through an X11WindowWatch of its own, so a wait that has ended leaves nothing
// behind to wake up for.
#pragma once

#include <string>

#include "launch/ReadinessCondition.h"

class X11WindowWatcher : public WindowWatcher {
public:
    explicit X11WindowWatcher(std::string displayName) : displayName(std::move(displayName)) {}

    // A condition that never holds when the display cannot be reached (the wait then lasts
    // until its timeout).
    // The window's _NET_WM_PID tells whose it is.
    std::unique_ptr<ReadinessCondition> WatchForWindow(const RunStep& step) override;

    // The display name of a backend described as "X11 display :1", or "" for any other.
    static std::string DisplayNameOf(const std::string& backendDescription);

private:
    std::string displayName;
};
