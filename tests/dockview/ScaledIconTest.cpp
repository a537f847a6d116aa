// The view on a desktop that draws everything twice as large: it keeps its 24 x 24 place and
// fills the 48 x 48 display pixels of it with the large icon's own pixels.
#include <cstdlib>

#include "display/headless/HeadlessDisplay.h"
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

TEST_F(ScaledIcon, KeepsItsPlaceAndDrawsTheLargeIconPixelForPixel) {
    EXPECT_EQ(view->GetPreferredSize(false), os::Point(24, 24));
    os::File file(os::String(DAWNRUN_SOURCE_DIR) + "/resources/icon48x48.png");
    os::BitmapImage large(&file, 2);
    ASSERT_EQ(large.GetSize(), os::Point(48, 48));
    window->Lock();
    const os::Bitmap& pixels = *window->GetBackBuffer();
    ASSERT_EQ(pixels.GetSize(), os::IPoint(2 * int(SIZE), 2 * int(SIZE)));
    for (int y = 0; y < 48; ++y) {
        // Right of the icon the row shows the band the icon lies over.
        const Argb band = Unpack(PixelAt(pixels, 60, y));
        for (int x = 0; x < 48; ++x) {
            Argb want = Over(PixelAt(*large.GetBitmap(), x, y), band);
            Argb got = Unpack(PixelAt(pixels, x, y));
            ASSERT_LE(
                std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b), 3)
                << "at " << x << "," << y;
        }
    }
    window->Unlock();
}

} // namespace
