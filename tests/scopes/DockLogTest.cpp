// The Dock's own log where no user manager is there to give its programs scopes: said once,
// however many programs it starts, and the programs start as before.
#include <poll.h>
#include <sys/inotify.h>

#include <gtest/gtest.h>

#include "dock/DockProcess.h"
#include "launch/ListFile.h"
#include "launch/TestSupport.h"
#include "waits/PrivateServers.h"

namespace {

// Runs a headless Dock on a private session bus that has no systemd user manager, with two shell
// commands on its start-up list. The Dock's log and the file the commands append to are both
// awaited through inotify; then the Dock is ended and its log must hold this text exactly once.
// The bus starts first, since the Dock is given its address, and is ended last.
constexpr const char* NO_MANAGER = "Dawnrun: no systemd user manager on the session bus: "
                                   "programs run in the Dock's own control group, not in "
                                   "scopes of their own\n";

// Overlapping matches count too, as each search resumes one character after the last hit: "aa" is
// found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Waits until `read()` holds `part`, waking on each change of the file at `path`.
bool WaitForText(const std::string& path, const std::function<std::string()>& read,
                 const std::string& part, std::chrono::milliseconds deadline) {
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Set before the first read, so a write that falls between a read and the poll still wakes it.
    // `path` must exist by now; for a folder, writes to the files in it count.
    if (watch < 0 || inotify_add_watch(watch, path.c_str(), IN_MODIFY) < 0)
        return false;
    auto end = std::chrono::steady_clock::now() + deadline;
    bool found = false;
    while (!(found = read().find(part) != std::string::npos)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd changed{watch, POLLIN, 0};
        // `left` is checked first because poll takes a negative timeout as no limit.
        if (left.count() <= 0 || poll(&changed, 1, int(left.count())) <= 0)
            break;
        char events[4096];
        // Empties the queue so that the next poll sleeps until a new change; the descriptor is
        // non-blocking, so the read fails once nothing is left.
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
    close(watch);
    return found;
}

TEST(DockLog, WithoutAUserManagerItSaysOnceWhereItsProgramsRun) {
    TempHome home;
    std::string address;
    pid_t daemon = StartAndReadLine(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=FD"}, "FD",
        address);
    ASSERT_GT(daemon, 0);
    ASSERT_FALSE(address.empty());
    const std::string ran = home.path + "/ran";
    SaveList(ListKind::Startup, {{"First", "/bin/sh", "-c 'echo first >> " + ran + "'"},
                                 {"Second", "/bin/sh", "-c 'echo second >> " + ran + "'"}});
    {
        dockprocess::DockProcess dock({"--headless", "--quiet", "--plugin", DAWNRUN_PLUGIN_FILE},
                                      home.path, {"DBUS_SESSION_BUS_ADDRESS=" + address});
        EXPECT_TRUE(WaitForText(
            home.path + "/dock.err", [&] { return dock.Err(); }, NO_MANAGER,
            std::chrono::seconds(30)))
            << dock.Err();
        // The folder is watched because `ran` may not exist until a program appends to it.
        EXPECT_TRUE(WaitForText(
            home.path, [&] { return ReadFile(ran); }, "second", std::chrono::seconds(30)))
            << "both programs ran";
        dock.Signal(SIGTERM);
        EXPECT_EQ(dock.Wait(), 0);
        // Counted after the Dock has ended, so a repeat for the second program would show.
        EXPECT_EQ(Occurrences(dock.Err(), NO_MANAGER), 1u) << dock.Err();
    }
    EndServer(daemon);
}

} // namespace
