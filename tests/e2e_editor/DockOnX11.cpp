/*
 * Runs the real Dock as a child process for an X11 test, from launch to shutdown. A start counts
 * only after two signals in turn: a line on the child's standard output naming X11, then a window
 * titled Dock on the test's server. A failed start still leaves the Process in the caller's
 * pointer, so StopDockOnX11 is what ends it and prints its error file.
 */
#include "DockOnX11.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace e2e {

namespace {

using namespace std::chrono_literals;
constexpr milliseconds WAIT = 20s;

} // namespace

std::optional<xcb_window_t> StartDockOnX11(XSession& x, const std::vector<std::string>& environment,
                                           const std::string& errorFile,
                                           std::unique_ptr<Process>& process,
                                           std::optional<LineReader>& output, std::string* why) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        *why = "no pipe for the Dock's output";
        return std::nullopt;
    }
    // If the file cannot be opened, err is -1, the child's dup2 fails and its standard error stays
    // on /dev/null.
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    process = std::make_unique<Process>(
        std::vector<std::string>{DAWNRUN_DOCK_BINARY, "--plugin", DAWNRUN_PLUGIN_FILE}, environment,
        std::vector<Redirect>{{1, out[1]}, {2, err}});
    // The parent must drop its copy of the write end, or a Dock that dies early would never show
    // as end of file and ReadLine would sit out its timeout.
    close(out[1]);
    if (err >= 0)
        close(err);
    output.emplace(out[0]);
    if (!process->IsStarted()) {
        *why = "the Dock did not start";
        return std::nullopt;
    }
    // It names its display once the strip is on the screen (a Dock that could not reach the
    // server would name the headless one).
    for (;;) {
        // The 20 seconds count anew for each line, not for the whole start.
        std::optional<std::string> line = output->ReadLine(WAIT);
        if (!line) {
            *why = "the Dock did not say it runs on X11";
            return std::nullopt;
        }
        if (line->rfind("dock: display: X11", 0) == 0)
            break;
    }
    std::optional<xcb_window_t> strip = x.WaitForTitle("Dock", WAIT);
    if (!strip)
        *why = "the Dock showed no strip";
    return strip;
}

void StopDockOnX11(std::unique_ptr<Process>& process, const std::string& errorFile) {
    if (!process)
        return;
    process->Signal(SIGTERM);
    EXPECT_EQ(process->Wait(WAIT), 0) << "the Dock did not end cleanly on SIGTERM";
    // This includes a failure the expectation above has just recorded.
    if (testing::Test::HasFailure()) {
        std::ifstream err(errorFile);
        std::cerr << "dock stderr:\n" << err.rdbuf() << "\n";
    }
    // The destructor kills a Dock that outlived the wait.
    process.reset();
}

void SaveScreenOfX11(XSession& x, const std::vector<std::string>& environment,
                     const std::string& folder, const std::string& name) {
    if (FindProgram("import").empty())
        return;
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name + ".png";
    RunProgram({"import", "-display", x.GetDisplay(), "-window", "root", path}, environment, WAIT);
    std::cout << "[ screenshot ] " << path << "\n";
}

} // namespace e2e
