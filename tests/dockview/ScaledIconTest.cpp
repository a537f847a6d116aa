// The view on a desktop that draws everything twice as large: it keeps its 24 x 24 place and
// fills the 48 x 48 display pixels of it with the large icon's own pixels, on the strip and
// in the About box.
#include <cstdlib>

#include "display/headless/HeadlessDisplay.h"
#include "dockview/Commands.h"
#include "dockview/PixelProbe.h"
#include "dockview/ViewHarness.h"
#include "graphics/Image.h"
#include "storage/File.h"

namespace {

using pixels::Argb;
using pixels::Over;
using pixels::PixelAt;
using pixels::Unpack;

class ScaledIcon : public harness::ViewOnWindow {
protected:
    void SetUp() override {
        os::Desktop::Shutdown();
        os::Desktop::Initialize(
            std::make_unique<os::HeadlessDisplay>(os::HeadlessDisplay::DEFAULT_SCREEN_SIZE, 2.0));
        harness::ViewOnWindow::SetUp();
        OnWindow([&] {
            view->Invalidate(view->GetBounds());
            window->Flush();
        });
    }
    void TearDown() override {
        harness::ViewOnWindow::TearDown();
        os::Desktop::Shutdown();
    }
};

// The large icon's pixels over the ground at `groundX` of the same row, at `at` in `pixels`.
void ExpectLargeIconAt(const os::Bitmap& pixels, os::IPoint at, int groundX) {
    os::File file(os::String(DAWNRUN_SOURCE_DIR) + "/resources/icon48x48.png");
    os::BitmapImage large(&file, 2);
    ASSERT_EQ(large.GetSize(), os::Point(48, 48));
    for (int y = 0; y < 48; ++y) {
        const Argb ground = Unpack(PixelAt(pixels, groundX, at.y + y));
        for (int x = 0; x < 48; ++x) {
            Argb want = Over(PixelAt(*large.GetBitmap(), x, y), ground);
            Argb got = Unpack(PixelAt(pixels, at.x + x, at.y + y));
            ASSERT_LE(
                std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b), 3)
                << "at " << x << "," << y;
        }
    }
}

TEST_F(ScaledIcon, KeepsItsPlaceAndDrawsTheLargeIconPixelForPixel) {
    EXPECT_EQ(view->GetPreferredSize(false), os::Point(24, 24));
    os::LooperLock locked(window); // also when an assertion returns early
    const os::Bitmap& pixels = *window->GetBackBuffer();
    ASSERT_EQ(pixels.GetSize(), os::IPoint(2 * int(SIZE), 2 * int(SIZE)));
    // Right of the icon the row shows the band the icon lies over.
    ExpectLargeIconAt(pixels, {0, 0}, 60);
}

TEST_F(ScaledIcon, TheAboutBoxShowsTheLargeIconInTheSmallOnesPlace) {
    OnWindow([&] {
        os::Message about(ID_ABOUT);
        view->HandleMessage(&about);
    });
    os::Desktop::Get().WaitIdle();
    os::Window* box = nullptr;
    for (os::Window* shown : os::Desktop::Get().GetWindows())
        if (shown->GetTitle() == "About Dawnrun...")
            box = shown;
    ASSERT_NE(box, nullptr);
    {
        os::LooperLock locked(box);
        // The picture's place of an ordinary screen, 24 pixels a side 12 in from the corner,
        // is 48 display pixels a side 24 in; left of it lies the box's plain ground.
        ExpectLargeIconAt(*box->GetBackBuffer(), {24, 24}, 4);
    }
    box->Quit();
    os::Desktop::Get().WaitIdle();
}

} // namespace
