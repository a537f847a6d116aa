// The fixture the Dock's end-to-end tests on X11 share: a private work folder with a home, a
// private X server, optionally a private session bus, a FIFO that started programs write their
// names into, and the real Dock started and stopped on demand.
// Threading: one thread, the test's.
#pragma once

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateBus.h"
#include "Processes.h"
#include "XSession.h"

namespace e2e {

class DockSessionTest : public ::testing::Test {
protected:
    // What a test's session is made of. `tag` names its work folder and its screenshot folder;
    // `tools` are the programs it needs besides Xvfb (the test skips without them).
    struct Session {
        const char* tag;
        const char* screen;
        bool privateBus;
        std::initializer_list<const char*> tools;
    };

    explicit DockSessionTest(Session session);
    void SetUp() override;
    void TearDown() override;

    // Starts the Dock and keeps its strip in `strip`.
    void StartDock();
    // A program that says `name` on the FIFO when it starts.
    std::string MakeProgram(const std::string& name);
    // The whole screen into the build's screenshot folder of this test.
    void Screenshot(const std::string& name);

    std::string work, home;
    PrivateBus bus;
    XSession x;
    std::vector<std::string> environment;
    std::optional<LineReader> started;
    std::unique_ptr<Process> dock;
    std::optional<LineReader> dockOut;
    xcb_window_t strip = 0;

private:
    std::string tag;
    std::string screen;
    bool privateBus;
    std::vector<std::string> tools;
};

} // namespace e2e
