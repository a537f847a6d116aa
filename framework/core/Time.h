// The platform clock and thread priorities.
#pragma once

#include "core/Types.h"

namespace os {

// Monotonic time in microseconds since an arbitrary start (CLOCK_MONOTONIC).
bigtime_t get_system_time();

// Sets the scheduling priority of a thread; thread -1 is the calling thread.
// Priority 0 is normal; positive values are more urgent, negative less: the thread's nice
// value becomes -priority, clamped to [-20, 19]. Returns OK or -errno, leaving the priority
// as it was on failure: a raise beyond what RLIMIT_NICE allows needs CAP_SYS_NICE, and is
// refused with -EACCES without it.
status_t set_thread_priority(thread_id thread, int priority);

// The kernel id of the calling thread.
thread_id get_thread_id();

} // namespace os
