// What the window-wait tests inside a private compositor session share: the fixture that
// points the plug-in's window watcher at the session, and a wait for what a watch reports.
// Threading: the test's thread only.
#pragma once

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DisplayWatchers.h"
#include "WaitHarness.h"
#include "display/wayland/WaylandToplevelWatch.h"
#include "launch/TestSupport.h"

// The windows `watch` reports until it has reported `count`, or 20 seconds have passed.
inline std::vector<os::wayland::WaylandToplevelWatch::Window>
WindowsSeen(os::wayland::WaylandToplevelWatch& watch, size_t count) {
    std::vector<os::wayland::WaylandToplevelWatch::Window> seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{watch.GetFd(), POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) != 1)
            break;
        for (os::wayland::WaylandToplevelWatch::Window& window : watch.TakeNewWindows())
            seen.push_back(window);
    }
    return seen;
}

// Every test is skipped outside a Wayland session.
class CompositorWindowWaits : public testing::Test {
protected:
    void SetUp() override {
        const char* socket = getenv("WAYLAND_DISPLAY");
        if (!socket || !*socket)
            GTEST_SKIP() << "not in a Wayland session";
        SetWindowWatcher(WaylandWatcher(socket));
    }
    void TearDown() override { SetWindowWatcher(nullptr); }

    // Started by the test itself; ended with the test.
    pid_t StartStranger(const std::string& appId, const std::string& delayMs) {
        strangers.push_back(StartProgram({TOPLEVEL_MAPPER, appId, delayMs}));
        return strangers.back();
    }
    ~CompositorWindowWaits() override {
        for (pid_t pid : strangers)
            kill(-pid, SIGKILL);
    }

    TempHome home;
    std::vector<pid_t> strangers;
};
