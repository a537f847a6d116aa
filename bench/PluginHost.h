// Loads the real Dawnrun.so the way the Dock does and hands out its view, so benchmarks
// time the plug-in's own code paths (HandleMessage) without a display.
#pragma once

#include <string>
#include <vector>

#include "gui/View.h"
#include "launch/ListFile.h"

// Points HOME at a fresh folder and writes both lists into it.
void PrepareHome(const std::vector<LaunchEntry>& startup, const std::vector<LaunchEntry>& quick);

// The view of a freshly initialised Dawnrun plug-in (not attached to a window: attaching
// would start a start-up run).
os::View* LoadDawnrunView();
