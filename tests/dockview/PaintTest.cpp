// The view's pixels: the gradient band row by row with a known colour scheme, the icon
// composited over it, and the highlighted copy after a hover.
#include <cstdlib>

#include "dockview/PixelProbe.h"
#include "dockview/ViewHarness.h"
#include "graphics/Image.h"
#include "storage/File.h"

namespace {

using pixels::Argb;
using pixels::Over;
using pixels::PixelAt;
using pixels::Unpack;

// The scheme the band is made of: top (177,177,177), bottom (50,50,50), step 4.
class ColourScheme {
public:
    // The old colours are saved before the first one is replaced, since the defaults are shared by
    // the whole process. 177 is the truncated midpoint of 255 and 100, and 50 is the midpoint of 0
    // and 100.
    ColourScheme() {
        for (auto entry : {os::COL_SHINE, os::COL_SHADOW, os::COL_NORMAL_WND_BORDER})
            saved.push_back({entry, os::get_default_color(entry)});
        os::set_default_color(os::COL_SHINE, {255, 255, 255, 255});
        os::set_default_color(os::COL_SHADOW, {0, 0, 0, 255});
        os::set_default_color(os::COL_NORMAL_WND_BORDER, {100, 100, 100, 255});
    }
    // Puts the saved colours back, also those a test has changed again in its body, so that later
    // tests start from the usual defaults.
    ~ColourScheme() {
        for (auto& [entry, colour] : saved)
            os::set_default_color(entry, colour);
    }

private:
    std::vector<std::pair<os::default_color_t, os::Color32_s>> saved;
};

// Expected grey of a band row from 0 to 29. The whole-number step stops short of the bottom
// colour: row 29 is 177 - 116 = 61, not 50.
int BandGrey(int row) {
    return 177 - 4 * row;
}

// Gives a new image on each call, so a filter applied to one result leaves the next one plain.
std::unique_ptr<os::BitmapImage> LoadIconFile() {
    os::File file(os::String(DAWNRUN_SOURCE_DIR) + "/resources/icon24x24.png");
    return std::make_unique<os::BitmapImage>(&file, 2);
}

class Painting : public harness::ViewOnWindow {
protected:
    void SetUp() override {
        harness::ViewOnWindow::SetUp();
        Repaint(view->GetBounds());
    }
    // Invalidate marks the area and Flush paints it under the same lock; OnWindow then waits for
    // the desktop to be idle before a test reads pixels.
    void Repaint(const os::Rect& rect) {
        OnWindow([&] {
            view->Invalidate(rect);
            window->Flush();
        });
    }
    // The window stays locked while its back buffer is read, so that no paint on the window's
    // thread changes it meanwhile.
    uint32_t Pixel(int x, int y) {
        window->Lock();
        uint32_t pixel = PixelAt(*window->GetBackBuffer(), x, y);
        window->Unlock();
        return pixel;
    }
    // Every pixel of the icon's square matches `icon` composited over the band.
    void ExpectIconOverBand(os::BitmapImage& icon) {
        const os::Bitmap& bitmap = *icon.GetBitmap();
        // The three channel differences together may reach 3, which leaves room for a rounding
        // difference of one in each. The first worse pixel ends this helper, but not the test that
        // called it.
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                Argb want = Over(PixelAt(bitmap, x, y), BandGrey(y));
                Argb got = Unpack(Pixel(x, y));
                ASSERT_LE(std::abs(got.r - want.r) + std::abs(got.g - want.g) +
                              std::abs(got.b - want.b),
                          3)
                    << "at " << x << "," << y;
            }
        }
    }

    // As a fixture member it is built before SetUp runs, so the view's first paint already uses
    // the scheme, and it is destroyed after TearDown.
    ColourScheme scheme;
};

TEST_F(Painting, BandRowsHaveTheirExactColours) {
    // Columns 24 and up lie right of the 24 pixel wide icon, and 39 is the view's last. The
    // multiplication copies the grey into all three channels: row 10 is 137, or 0x89, giving
    // 0xff898989.
    for (int row : {0, 1, 10, 29}) {
        uint32_t want = 0xff000000u | uint32_t(BandGrey(row)) * 0x010101u;
        for (int x : {24, 30, 39})
            EXPECT_EQ(Pixel(x, row), want) << "row " << row << " column " << x;
    }
    EXPECT_EQ(BandGrey(10), 137);
    EXPECT_EQ(BandGrey(29), 61);
}

TEST_F(Painting, NoBandBelowRow29) {
    os::Color32_s background = view->GetBgColor();
    uint32_t want = 0xff000000u | uint32_t(background.red) << 16 | uint32_t(background.green) << 8 |
                    background.blue;
    for (int row : {30, 35, 39})
        EXPECT_EQ(Pixel(35, row), want) << "row " << row;
}

TEST_F(Painting, PartialUpdateRepaintsOnlyItsRows) {
    // Paint everything black-based, then repaint rows 10 to 15 with the test scheme.
    os::set_default_color(os::COL_SHINE, {0, 0, 0, 255});
    // With COL_SHADOW already black from the scheme, all three colours are now black. The scheme's
    // greys run from 177 down to 61, so a row left from this paint can't be mistaken for a
    // repainted one.
    os::set_default_color(os::COL_NORMAL_WND_BORDER, {0, 0, 0, 255});
    Repaint(view->GetBounds());
    os::set_default_color(os::COL_SHINE, {255, 255, 255, 255});
    os::set_default_color(os::COL_NORMAL_WND_BORDER, {100, 100, 100, 255});
    // Rectangles include their last row and column, so this covers rows 10 to 15, six in all.
    Repaint(os::Rect(0, 10, SIZE - 1, 15));
    for (int row = 0; row < 30; ++row) {
        bool repainted = row >= 10 && row <= 15;
        uint32_t pixel = Pixel(35, row);
        if (repainted)
            EXPECT_EQ(pixel, 0xff000000u | uint32_t(BandGrey(row)) * 0x010101u) << row;
        else
            EXPECT_NE(pixel, 0xff000000u | uint32_t(BandGrey(row)) * 0x010101u) << row;
    }
}

TEST_F(Painting, IconIsCompositedOverTheBand) {
    ExpectIconOverBand(*LoadIconFile());
}

TEST_F(Painting, HoverShowsTheHighlightedCopyAndLeavingThePlainIcon) {
    // The first move with transition 2 is needed: a transition-0 move on a fresh view changes
    // nothing, and the copy appears on the first 0 after a non-zero one.
    OnWindow([&] {
        view->MouseMove(os::Point(3, 3), 2, 0, nullptr);
        view->MouseMove(os::Point(3, 3), 0, 0, nullptr);
    });
    auto highlighted = LoadIconFile();
    highlighted->ApplyFilter(os::Message(2));
    ExpectIconOverBand(*highlighted);

    OnWindow([&] { view->MouseMove(os::Point(3, 3), 2, 0, nullptr); });
    ExpectIconOverBand(*LoadIconFile());
}

TEST_F(Painting, DetachDropsTheCopyAndAttachLoadsTheIconAgain) {
    OnWindow([&] {
        view->MouseMove(os::Point(3, 3), 2, 0, nullptr);
        view->MouseMove(os::Point(3, 3), 0, 0, nullptr);
        // Removing and adding happen under one lock. The size is 24 x 24 with the icon or without
        // it, so the pixel comparison at the end is what shows that the icon was loaded again.
        window->RemoveChild(view);
        EXPECT_EQ(view->GetPreferredSize(false), os::Point(24, 24)) << "no icon: its design size";
        window->AddChild(view);
        view->SetFrame(os::Rect(0, 0, SIZE - 1, SIZE - 1));
    });
    EXPECT_EQ(view->GetPreferredSize(true), os::Point(24, 24));
    Repaint(view->GetBounds());
    // Fresh after the detach: the plain icon until a transition-0 move follows another one.
    ExpectIconOverBand(*LoadIconFile());
}

} // namespace
