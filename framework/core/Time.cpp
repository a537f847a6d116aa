#include "core/Time.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace os {

bigtime_t get_system_time() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

status_t set_thread_priority(thread_id thread, int priority) {
    // Linux threads carry their own nice value; PRIO_PROCESS with a thread id sets it.
    id_t target = thread == -1 ? id_t(gettid()) : id_t(thread);
    int nice = -std::clamp(priority, -19, 20);
    if (setpriority(PRIO_PROCESS, target, nice) != 0)
        return -errno;
    return OK;
}

thread_id get_thread_id() {
    return gettid();
}

} // namespace os
