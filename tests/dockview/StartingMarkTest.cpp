// The mark a click's launch puts on the icon: there from the start until the program's window
// shows or the program ends, and gone again without a wake-up of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dockview/Commands.h"
#include "dockview/PixelProbe.h"
#include "dockview/ViewHarness.h"
#include "launch/ListFile.h"

namespace {

using pixels::Unpack;

class StartingMark : public harness::ViewOnWindow {
protected:
    void SetUp() override {
        harness::ViewOnWindow::SetUp();
        // Headless, with no window watch: the launch lasts until the program ends, which it
        // does once the test writes to its FIFO.
        fifo = testhome::Home().path + "/go";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        testhome::WriteList(ListKind::QuickLaunch,
                            {testhome::ShellEntry("Slow", "read line < " + fifo)});
        OnWindow([&] { view->SetQuickMenu(); });
    }
    void Choose() {
        OnWindow([&] {
            os::Message chosen(ID_QUICK_LAUNCH_0);
            chosen.AddString(QUICK_ITEM_LABEL, "Slow");
            view->HandleMessage(&chosen);
        });
    }
    void LetTheProgramEnd() {
        int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "go\n", 3), 3);
        close(fd);
    }
    // The mark's centre and a pixel of its rim, in the icon's lower right corner.
    std::pair<uint32_t, uint32_t> MarkPixels() {
        const int corner = int(view->GetPreferredSize(false).x) - 1;
        const int inset = int(DockDawnrun::STARTING_MARK_SIZE) / 2;
        os::LooperLock locked(window);
        const os::Bitmap& buffer = *window->GetBackBuffer();
        return {pixels::PixelAt(buffer, corner - inset, corner - inset),
                pixels::PixelAt(buffer, corner, corner)};
    }
    static bool Is(uint32_t pixel, os::default_color_t entry) {
        os::Color32_s want = os::get_default_color(entry);
        pixels::Argb got = Unpack(pixel);
        return got.r == want.red && got.g == want.green && got.b == want.blue;
    }

    std::string fifo;
};

} // namespace

TEST_F(StartingMark, ShowsFromTheClickUntilTheProgramSettlesAndOnlyForAClick) {
    auto [centre, rim] = MarkPixels();
    EXPECT_FALSE(Is(centre, os::COL_SEL_WND_BORDER)) << "a mark before any launch";

    Choose();
    ASSERT_TRUE(view->IsLaunchPending());
    std::tie(centre, rim) = MarkPixels();
    EXPECT_TRUE(Is(centre, os::COL_SEL_WND_BORDER));
    EXPECT_TRUE(Is(rim, os::COL_SHADOW));

    LetTheProgramEnd();
    ASSERT_TRUE(view->WaitForHandled(ID_LAUNCH_SETTLED)) << "the launch never settled";
    os::Desktop::Get().WaitIdle();
    EXPECT_FALSE(view->IsLaunchPending());
    std::tie(centre, rim) = MarkPixels();
    EXPECT_FALSE(Is(centre, os::COL_SEL_WND_BORDER)) << "the mark stayed after the program ended";

    // A start that no click asked for (the session bus's) shows nothing.
    OnWindow([&] {
        os::Message command(os::DOCK_START_QUICK);
        command.AddInt32(os::DOCK_COMMAND_KEY, 0);
        view->HandleMessage(&command);
    });
    EXPECT_FALSE(view->IsLaunchPending());
    LetTheProgramEnd();
}
