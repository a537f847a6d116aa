/*
 * Covers the display's connection to the server: how it ends when the server dies, and what its
 * descriptors look like while it is up. The first test kills a private server, waits for the sink
 * to hear of it and then calls into the dead display. The second compares the process's open
 * descriptors before and after a display is started.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>

#include <set>

#include "RecordingSink.h"
#include "XvfbServer.h"
#include "display/x11/X11Display.h"
#include "graphics/Bitmap.h"

namespace {

// Lists the process's descriptors from Linux's /proc. Reading the directory opens one itself,
// which is taken out while dirfd() can still name it.
std::set<int> OpenDescriptors() {
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) {
        // Skips "." and "..", which atoi would turn into descriptor 0.
        if (entry->d_name[0] != '.')
            fds.insert(atoi(entry->d_name));
    }
    fds.erase(dirfd(dir));
    closedir(dir);
    return fds;
}

} // namespace

TEST(X11DisplayLostTest, KilledServerIsReportedOnceAndNothingCrashes) {
    // A server of its own: this test kills it.
    XvfbServer server;
    std::string why;
    if (!server.Start(&why))
        GTEST_SKIP() << why;
    RecordingSink sink;
    os::X11Display display(server.GetDisplay().c_str());
    display.Start(&sink);
    os::SurfaceParams params;
    params.frame = os::Rect(0, 0, 99, 99);
    os::surface_id id = display.CreateSurface(params);
    display.ShowSurface(id, true);
    // The exposure proves that the connection worked before it is cut.
    ASSERT_TRUE(sink.WaitFor(SinkEvent::EXPOSED));

    server.Kill();
    auto lost = sink.WaitFor(SinkEvent::LOST);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->text, "the X server closed the connection");

    // Every call into the dead display is harmless and says it did nothing.
    os::Bitmap back(100, 100, os::CS_RGB32);
    display.Present(id, &back, back.GetBounds());
    display.SetSurfaceFrame(id, os::Rect(5, 5, 50, 50));
    display.SetSurfaceTitle(id, "gone");
    display.RaiseSurface(id);
    display.SetFocus(id);
    display.ShowSurface(id, false);
    display.Sync();
    EXPECT_NE(display.GrabInput(id), os::OK);
    display.ReleaseGrab();
    EXPECT_EQ(display.CreateSurface(params), 0u);
    display.SetClipboardText("text");
    // Both start at the opposite of what is expected, so the callback must have run and written
    // them.
    bool replied = false, ok = true;
    display.GetClipboardText([&](bool isOk, const os::String&) {
        replied = true;
        ok = isOk;
    });
    EXPECT_TRUE(replied) << "a dead display answers at once";
    EXPECT_FALSE(ok);
    display.DestroySurface(id);
    display.Stop();
    // Counted after all the calls and Stop(), so a second report caused by one of them would show.
    EXPECT_EQ(sink.Count(SinkEvent::LOST), 1);
}

TEST(X11DisplayDescriptorsTest, EveryDescriptorIsCloseOnExec) {
    std::string why;
    XvfbServer* server = SharedXvfb(&why);
    if (!server)
        GTEST_SKIP() << why;
    // Taken once the shared server is up, so descriptors opened for starting it are not counted as
    // the display's.
    std::set<int> before = OpenDescriptors();
    RecordingSink sink;
    os::X11Display display(server->GetDisplay().c_str());
    display.Start(&sink);
    std::set<int> after = OpenDescriptors();
    int opened = 0;
    for (int fd : after) {
        if (before.count(fd))
            continue;
        ++opened;
        // Without this flag, programs the process starts would inherit the descriptor.
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
    }
    EXPECT_GE(opened, 3) << "the connection, the eventfd and the timerfd";
    display.Stop();
}
