/*
 * Passes the window system's sink through Start, and on a loss tells that sink first, then the
 * Dock's handler.
 */
#include "dock/WatchedDisplay.h"

WatchedDisplay::WatchedDisplay(std::unique_ptr<os::DisplayBackend> display, LostHandler onLost)
    : display(std::move(display)), onLost(std::move(onLost)) {}

void WatchedDisplay::Start(os::DisplaySink* windowSystem) {
    sink = windowSystem;
    display->Start(this);
}

void WatchedDisplay::DisplayLost(const os::String& reason) {
    sink->DisplayLost(reason);
    if (onLost)
        onLost(reason);
}
