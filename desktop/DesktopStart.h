// The start of an installed application from its desktop entry, as the desktop's own
// launcher starts it with no files: the Exec line with its field codes expanded, in the
// user's terminal for Terminal=true, in the Path= folder, with the entry named to the child
// in GIO_LAUNCHED_DESKTOP_FILE; a DBusActivatable=true one is activated on the session bus
// first, and started by its Exec line only when that fails.
//
// The entry is looked up afresh at every call. Any thread may call this.
#pragma once

#include <string>

#include "launch/DesktopLauncher.h"

// The plan for the application with this desktop ID ("org.example.App.desktop"): EntryGone
// when no such application is installed now, CannotStart when its Exec line cannot be read
// or it wants a terminal and none is installed.
DesktopStartPlan PlanApplicationStart(const std::string& desktopId);
