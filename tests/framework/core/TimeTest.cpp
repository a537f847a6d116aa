#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

#include "core/Time.h"

using namespace os;

TEST(TimeTest, SystemTimeIsTheMonotonicClockInMicroseconds) {
    timespec before;
    clock_gettime(CLOCK_MONOTONIC, &before);
    bigtime_t now = get_system_time();
    timespec after;
    clock_gettime(CLOCK_MONOTONIC, &after);
    // Nanoseconds are cut to whole microseconds, so 1999 ns counts as 1. The upper bound is cut
    // too, so a clock that rounded up could exceed it.
    EXPECT_GE(now, bigtime_t(before.tv_sec) * 1000000 + before.tv_nsec / 1000);
    EXPECT_LE(now, bigtime_t(after.tv_sec) * 1000000 + after.tv_nsec / 1000);
}

// Whether this process holds `capability` in its effective set.
bool HasEffectiveCapability(int capability) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> capability) & 1;
    }
    return false;
}

// Whether this process may lower a nice value to `nice`: with CAP_SYS_NICE, or as far as its
// RLIMIT_NICE lets it (down to 20 - the limit). Raising a nice value needs nothing.
bool MayLowerNiceTo(int nice) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || 20 - static_cast<long long>(limit.rlim_cur) <= nice))
        return true;
    return HasEffectiveCapability(CAP_SYS_NICE);
}

TEST(TimeTest, ThreadPriorityMapsToTheThreadsNiceValue) {
    const struct {
        int priority;
        int nice;
    } cases[] = {
        {-3, 3}, {-19, 19}, {-1000, 19},              // clamped
        {0, 0},  {5, -5},   {20, -20},   {1000, -20}, // clamped
    };
    for (const auto& c : cases) {
        // On a thread of its own: threads inherit the nice value of the thread that starts
        // them, and without the privilege a nice value once raised cannot be lowered again.
        std::thread([&c] {
            SCOPED_TRACE("priority " + std::to_string(c.priority)); // traces are per thread
            EXPECT_EQ(get_thread_id(), gettid());
            const int before = getpriority(PRIO_PROCESS, id_t(gettid()));
            if (c.nice >= before || MayLowerNiceTo(c.nice)) {
                EXPECT_EQ(set_thread_priority(-1, c.priority), OK);
                EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(gettid())), c.nice);
            } else {
                // A raise this process may not make: refused, and nothing changes.
                EXPECT_EQ(set_thread_priority(get_thread_id(), c.priority), -EACCES);
                EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(gettid())), before);
            }
        }).join();
    }
    EXPECT_EQ(set_thread_priority(0x7ffffff0, 0), -ESRCH);
}
