// Whether one process was started by another, from /proc.
#pragma once

#include <sys/types.h>

// True when `pid` is `ancestor`, one of its descendants, or in the process group that
// `ancestor` leads (the group every started program gets, which its children keep even
// when the process between them has ended and they were handed to init).
bool IsStartedBy(pid_t pid, pid_t ancestor);
