// Where a running program is in the control-group tree: the unit it runs in, as
// `dawnrun status` shows it ("app-dawnrun-xterm-….scope" once it has a scope of its own, the
// Dock's own unit when it has none).
#pragma once

#include <sys/types.h>

#include <string>

#include "core/Types.h"

// The last part of the control group `pid` is in, read from /proc/PID/cgroup: the unified
// hierarchy's, else the named systemd hierarchy's of a hybrid machine. "" when the process
// is gone, sits at a hierarchy's root, or /proc does not say.
std::string ControlGroupUnit(pid_t pid);

// The same for a program the record says was started as `pid` at `startedAt` (microseconds
// since the epoch), while that pid is still its process: "" once the pid names a process
// that started later.
std::string ControlGroupUnitOfStarted(pid_t pid, os::bigtime_t startedAt);
