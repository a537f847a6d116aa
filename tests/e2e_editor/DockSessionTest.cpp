/*
 * Builds the session a Dock test runs in and takes it down again. SetUp goes from the tool checks
 * to the work folder, the servers, the environment that points at them and the FIFO; StartDock
 * uses these, so it has to come later. TearDown also runs when SetUp skipped or failed, so it has
 * to cope with a half-built session.
 */
#include "DockSessionTest.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DockOnX11.h"

namespace e2e {

DockSessionTest::DockSessionTest(Session session)
    : tag(session.tag), screen(session.screen), privateBus(session.privateBus),
      tools(session.tools.begin(), session.tools.end()) {
    tools.insert(tools.begin(), "Xvfb");
    if (privateBus)
        tools.push_back("dbus-daemon");
}

void DockSessionTest::SetUp() {
    for (const std::string& tool : tools)
        if (FindProgram(tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    std::string pattern = "/tmp/dawnrun-e2e-" + tag + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work = pattern;
    home = work + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    std::string why;
    if (privateBus) {
        ASSERT_TRUE(bus.Start(&why)) << why;
    }
    ASSERT_TRUE(x.Start(screen, &why)) << why;
    if (privateBus)
        environment =
            EnvironmentWith({"HOME=" + home, "DISPLAY=" + x.GetDisplay(),
                             "DBUS_SESSION_BUS_ADDRESS=" + bus.GetAddress(), "WAYLAND_DISPLAY="});
    else
        environment = EnvironmentWith({"HOME=" + home, "DISPLAY=" + x.GetDisplay()});
    started = LineReader::OpenFifo(work + "/started");
    ASSERT_TRUE(started.has_value());
}

void DockSessionTest::TearDown() {
    // The Dock ends first, because its error file lies in the folder removed next.
    StopDockOnX11(dock, work + "/dock.err");
    if (!work.empty())
        std::filesystem::remove_all(work);
}

void DockSessionTest::StartDock() {
    std::string why;
    std::optional<xcb_window_t> found =
        StartDockOnX11(x, environment, work + "/dock.err", dock, dockOut, &why);
    ASSERT_TRUE(found) << why;
    strip = *found;
}

std::string DockSessionTest::MakeProgram(const std::string& name) {
    const std::string path = work + "/" + name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it can be run. For viewer it echoes "viewer" into the FIFO, which a test reads as one line.
    std::ofstream(path) << "#!/bin/sh\necho " << name << " > " << work << "/started\n";
    chmod(path.c_str(), 0755);
    return path;
}

void DockSessionTest::Screenshot(const std::string& name) {
    SaveScreenOfX11(x, environment, std::string(DAWNRUN_BUILD_DIR) + "/screenshots/e2e_" + tag,
                    name);
}

} // namespace e2e
