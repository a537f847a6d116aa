#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

#include "core/Geometry.h"
#include "core/Time.h"

using namespace os;

TEST(TimeTest, SystemTimeIsTheMonotonicClockInMicroseconds) {
    timespec before;
    clock_gettime(CLOCK_MONOTONIC, &before);
    bigtime_t now = get_system_time();
    timespec after;
    clock_gettime(CLOCK_MONOTONIC, &after);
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

TEST(GeometryTest, RectanglesIntersectWhenTheyShareAPoint) {
    struct Case {
        Rect a, b;
        bool intersect;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true},  // touching right edge
        {{0, 0, 10, 10}, {0, 10, 10, 20}, true},  // touching bottom edge
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true}, // touching corner
        {{0, 0, 10, 10}, {10.5f, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true}, // inside
        {{0, 0, 10, 10}, {}, false},          // the empty default rectangle
        {{5, 5, 5, 5}, {5, 5, 5, 5}, true},   // single points
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.DoIntersect(c.b), c.intersect) << c.b.left << "," << c.b.top;
        EXPECT_EQ(c.b.DoIntersect(c.a), c.intersect);
    }
    EXPECT_EQ(Rect(0, 0, 10, 10) | Rect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(Rect(0, 0, 10, 10) & Rect(5, 5, 20, 20), Rect(5, 5, 10, 10));
    EXPECT_EQ(Rect(2, 3, 23, 24).Bounds(), Rect(0, 0, 21, 21));
}

TEST(GeometryTest, APointHitsTheRectangleWhenItLiesOnOneOfItsPixels) {
    const Rect icon(0, 0, 23, 23); // 24 x 24 pixels
    const struct {
        Point at;
        bool hit;
    } cases[] = {
        {{0, 0}, true},         {{23, 23}, true}, {{23.9f, 23.9f}, true}, // inside the last pixel
        {{24, 0}, false},       {{0, 24}, false}, {{-0.1f, 5}, false},    {{12, -0.1f}, false},
        {{12.5f, 12.5f}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icon.ContainsPixel(c.at), c.hit) << c.at.x << "," << c.at.y;
    EXPECT_FALSE(Rect().ContainsPixel(Point(0, 0)));
}
