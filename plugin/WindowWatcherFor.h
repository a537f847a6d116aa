// Which window watcher the start-up runs get on the display the Dock shows on: the X11 one on
// an X display, the Wayland one on a compositor, none headless (a window wait then lasts
// until its timeout).
#pragma once

#include <memory>

#include "display/Backend.h"
#include "launch/ReadinessCondition.h"

std::shared_ptr<WindowWatcher> WindowWatcherFor(const os::DisplayBackend& display);
