// The window waits of the plug-in's start-up runs: each wait begins a watch of the display the
// Dock shows on (DisplayBackend::GetTopLevelWatcher), so a wait that has ended leaves nothing
// behind to wake up for.
//
// A window is the program's when the pid the window or the display tells is the program's or
// one of a process it started, or else when a name the window gives itself names one of them
// (WindowNameNamesProgram). The condition never holds when the display cannot be watched:
// the wait then lasts until its timeout. Where the display keeps windows out of sight (a
// compositor without a list of toplevels), an unmet wait is recorded as one that cannot be
// met on this desktop, and the Dock's standard error says why, once.
//
// Threading: WatchForWindow may be called from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "display/TopLevelWatch.h"
#include "launch/ReadinessCondition.h"

class DisplayWindowWatcher : public WindowWatcher {
public:
    explicit DisplayWindowWatcher(std::shared_ptr<const os::TopLevelWatcher> display)
        : display(std::move(display)) {}

    std::unique_ptr<ReadinessCondition> WatchForWindow(const RunStep& step) override;

    // The plug-in's watcher over `display` (DisplayBackend::GetTopLevelWatcher); null when
    // the display has none (headless): a window wait then lasts until its timeout.
    static std::shared_ptr<WindowWatcher> For(std::shared_ptr<const os::TopLevelWatcher> display);

private:
    std::shared_ptr<const os::TopLevelWatcher> display;
    std::atomic<bool> toldWhyNot{false};
};
