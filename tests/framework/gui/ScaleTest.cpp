// The window system on a desktop that draws everything twice as large: windows, input, menus
// and text keep their sizes in the window system's pixels and take twice the display's.
#include "GuiTestSupport.h"

#include "graphics/Painter.h"
#include "gui/Menu.h"
#include "gui/MenuWindow.h"

namespace os::test {
namespace {

constexpr double kScale = 2.0;
const Color32_s kRed(255, 0, 0);

// A headless desktop of 1280 x 800 display pixels at scale 2 for the test, and the default
// one again after it.
class ScaledDesktop : public GuiTest {
protected:
    void SetUp() override {
        Desktop::Shutdown();
        Desktop::Initialize(
            std::make_unique<HeadlessDisplay>(HeadlessDisplay::DEFAULT_SCREEN_SIZE, kScale));
        GuiTest::SetUp();
    }
    void TearDown() override {
        GuiTest::TearDown();
        Desktop::Shutdown();
    }
};

TEST_F(ScaledDesktop, WindowsKeepTheirSizesAndTakeTwiceThePixels) {
    EXPECT_EQ(Desktop::Get().GetScreenSize(), IPoint(640, 400));
    Window* window = Open({10, 20, 109, 69});
    auto* view = new RecordingView({0, 0, 99, 49}, "view");
    view->fill = kRed;
    window->AddChild(view);
    Show(window);
    EXPECT_EQ(window->GetFrame(), Rect(10, 20, 109, 69));
    EXPECT_EQ(display->GetSurfaceFrame(window->GetSurface()), Rect(20, 40, 219, 139));
    window->Lock();
    EXPECT_EQ(window->GetBackBuffer()->GetSize(), IPoint(200, 100));
    window->Unlock();
    std::unique_ptr<Bitmap> shot = display->Screenshot(window->GetSurface());
    for (IPoint at : {IPoint(0, 0), IPoint(199, 0), IPoint(0, 99), IPoint(199, 99)})
        EXPECT_EQ(PixelAt(*shot, at.x, at.y), Pixel(kRed)) << at.x << "," << at.y;
}

TEST_F(ScaledDesktop, InputAndWindowManagerMovesArriveInTheWindowSystemsPixels) {
    Window* window = Open({10, 20, 109, 69});
    auto* view = new RecordingView({0, 0, 99, 49}, "view");
    window->AddChild(view);
    Show(window);
    display->Click({60, 80}); // display pixels: (30, 40) on the screen, (20, 20) in the window
    Idle();
    window->Lock();
    EXPECT_THAT(view->TakeEvents(), testing::Contains("down 1 (20,20)"));
    window->Unlock();
    window->MoveTo({100, 100});
    Idle();
    EXPECT_EQ(display->GetSurfaceFrame(window->GetSurface()), Rect(200, 200, 399, 299));
}

TEST_F(ScaledDesktop, AtAFractionalScaleAWindowAlongTheFarEdgesCoversTheLastPixels) {
    // 1280 x 800 display pixels at 1.5 are 853 1/3 x 533 1/3 of the window system's, so the
    // screen is 854 x 534 and a window at its far edges ends on the display's last pixels.
    Desktop::Shutdown();
    Desktop::Initialize(
        std::make_unique<HeadlessDisplay>(HeadlessDisplay::DEFAULT_SCREEN_SIZE, 1.5));
    GuiTest::SetUp();
    ASSERT_EQ(Desktop::Get().GetScreenSize(), IPoint(854, 534));
    const Rect frame(0, 504, 853, 533);
    Window* window = Open(frame);
    auto* view = new RecordingView(frame.Bounds(), "view");
    view->fill = kRed;
    window->AddChild(view);
    Show(window);
    const Rect device(0, 756, 1279, 799);
    EXPECT_EQ(display->GetSurfaceFrame(window->GetSurface()), device);
    std::unique_ptr<Bitmap> shot = display->Screenshot(window->GetSurface());
    ASSERT_EQ(shot->GetSize(), IPoint(1280, 44));
    EXPECT_EQ(PixelAt(*shot, 1279, 43), Pixel(kRed));
}

TEST_F(ScaledDesktop, OneLineIsTwoPixelsThick) {
    Window* window = Open({0, 0, 19, 19});
    Show(window);
    window->Lock();
    View* top = window->GetTopView();
    top->SetFgColor(kRed);
    top->DrawLine({2, 5}, {9, 5});
    window->Flush();
    const Bitmap& pixels = *window->GetBackBuffer();
    EXPECT_EQ(PixelAt(pixels, 4, 10), Pixel(kRed));
    EXPECT_EQ(PixelAt(pixels, 19, 11), Pixel(kRed));
    EXPECT_NE(PixelAt(pixels, 3, 10), Pixel(kRed));
    EXPECT_NE(PixelAt(pixels, 20, 10), Pixel(kRed));
    EXPECT_NE(PixelAt(pixels, 4, 12), Pixel(kRed));
    window->Unlock();
}

TEST_F(ScaledDesktop, TextMeasuresAsOnAnOrdinaryScreenAndMenusDoubleOnTheDisplay) {
    const String label = "Launch all apps...";
    Painter::SetTextScale(1.0);
    const float ordinary = Painter::StringWidth(label, 12, false);
    Painter::SetTextScale(kScale);
    EXPECT_NEAR(Painter::StringWidth(label, 12, false), ordinary, 2.0f);

    Menu menu({0, 0, 10, 10}, "", ITEMS_IN_COLUMN);
    menu.AddItem(label, new Message(1));
    menu.Open({50, 60});
    Idle();
    ASSERT_TRUE(menu.IsOpen());
    Window* popup = menu.GetPopup();
    Rect frame = popup->GetFrame();
    Rect surface = display->GetSurfaceFrame(popup->GetSurface());
    EXPECT_EQ(surface.LeftTop(), Point(100, 120));
    EXPECT_EQ(surface.Width() + 1, 2 * (frame.Width() + 1));
    EXPECT_EQ(surface.Height() + 1, 2 * (frame.Height() + 1));
    menu.Close();
    Idle();
}

} // namespace
} // namespace os::test
