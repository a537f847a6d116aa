// Calls a method of the running Dock of this display on the session bus: the part of the
// Dock commands that needs libsystemd, in dawnrun's session module (SessionModule.h).
#pragma once

#include "cli/SessionModule.h"

// `member` with `argument` as its one string argument when that is not null.
DockCallOutcome CallDockOverBus(const char* member, const char* argument);
