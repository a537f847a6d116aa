// Several monitors: windows centred on the application's monitor (the strip's), never across
// the seam of two; menus kept on the monitor of what opened them.
#include "GuiTestSupport.h"

#include "gui/Menu.h"
#include "gui/MenuWindow.h"

namespace os::test {
namespace {

// The primary 1280x800 on the left, a 1024x600 monitor on its right.
const std::vector<DisplayMonitor> TWO_MONITORS = {{"LEFT", Rect(0, 0, 1279, 799), true},
                                                  {"RIGHT", Rect(1280, 0, 2303, 599), false}};

class MonitorsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        display->SetScreenSize({2304, 800});
        display->SetMonitors(TWO_MONITORS);
    }
    void TearDown() override {
        menu.reset();
        GuiTest::TearDown();
        Desktop::Get().SetHomeMonitor("");
        display->SetMonitors({});
        display->SetScreenSize(HeadlessDisplay::DEFAULT_SCREEN_SIZE);
    }
    // Opens a menu of two items at `where` (next to `anchor` when valid); its frame.
    Rect OpenMenu(const Point& where, const Rect& anchor = Rect()) {
        menu = std::make_unique<Menu>(Rect(0, 0, 10, 10), "", ITEMS_IN_COLUMN);
        menu->AddItem("Website...", new Message(0));
        menu->AddItem("About...", new Message(1));
        menu->Open(where, anchor);
        Idle();
        Window* popup = menu->GetPopup();
        return popup ? display->GetSurfaceFrame(popup->GetSurface()) : Rect();
    }
    std::unique_ptr<Menu> menu;
};

TEST_F(MonitorsTest, WindowsAreCentredOnTheApplicationsMonitor) {
    struct Case {
        const char* home;
        Rect frame;
    } cases[] = {
        {"", Rect(540, 350, 739, 449)},        // the primary one
        {"RIGHT", Rect(1692, 250, 1891, 349)}, // the strip's
        {"GONE", Rect(540, 350, 739, 449)},    // a monitor that is not there: the primary
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        Desktop::Get().SetHomeMonitor(c.home);
        Window* window = Open({0, 0, 199, 99}, "centred");
        window->CenterInScreen();
        EXPECT_EQ(window->GetFrame(), c.frame);
    }
}

TEST_F(MonitorsTest, MenusStayOnTheMonitorOfWhatOpenedThem) {
    // At a point near the seam: kept on the left monitor, not spilt over the seam.
    Rect frame = OpenMenu({1275, 300});
    EXPECT_EQ(frame.right, 1279);
    EXPECT_EQ(frame.top, 300);
    // Near the bottom of the smaller monitor: kept above its bottom, not the screen's.
    frame = OpenMenu({2000, 595});
    EXPECT_EQ(frame.bottom, 599);
    EXPECT_GE(frame.left, 1280);
    // Beside an icon on a strip along the bottom of the right monitor: above the strip.
    frame = OpenMenu({1290, 580}, Rect(1284, 570, 1307, 599));
    EXPECT_EQ(frame.bottom, 569);
    EXPECT_EQ(frame.left, 1284);
}

} // namespace
} // namespace os::test
