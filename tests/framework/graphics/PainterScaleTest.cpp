// The painter at a scale: every shape covers the target pixels under its pixels, neighbours
// still tile at a fractional scale, bitmaps of the display's resolution are copied as they
// are, and the clip stays in the caller's coordinates.
#include <gtest/gtest.h>

#include "PngFixtures.h"
#include "graphics/Painter.h"

using namespace graphics_test;

namespace {

const Argb kGround{255, 0, 0, 0};
const os::Color32_s kRed(255, 0, 0);
// kRed as it is read back from a bitmap: alpha first, then red, green, blue.
const Argb kRedPixel{255, 255, 0, 0};

// The box of the pixels that no longer hold the ground, or an invalid box.
os::Rect Changed(const os::Bitmap& bitmap) {
    // The minima start beyond any canvas used here and the maxima at -1, so the first changed
    // pixel sets all four, and a right edge still at -1 means that none was found.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    for (int y = 0; y < bitmap.GetSize().y; ++y)
        for (int x = 0; x < bitmap.GetSize().x; ++x)
            if (PixelAt(bitmap, x, y) != kGround) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? os::Rect() : os::Rect(float(left), float(top), float(right), float(bottom));
}

// A 40 x 40 canvas of opaque black with a painter at scale 1 over it. The bitmap is declared
// before the painter because members are built in that order and the painter is handed its
// address.
class PainterScale : public testing::Test {
protected:
    PainterScale() : bitmap(40, 40), painter(&bitmap) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                SetPixel(bitmap, x, y, kGround);
    }
    os::Bitmap bitmap;
    os::Painter painter;
};

TEST(PainterScaleShapes, CoverTheTargetPixelsUnderTheirPixels) {
    struct Case {
        const char* what;
        double scale;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*draw)(os::Painter&);
        os::Rect covered;
    };
    // Rectangles include their last pixel, so at scale s the columns from a to b cover floor(a *
    // s) to floor((b + 1) * s) - 1. At 2, columns 1 to 3 become 2 to 7; at 1.5, columns 1 to 2
    // become 1 to 3, since 4.5 is cut to 4.
    const Case cases[] = {
        {"a rectangle at 2",
         2,
         [](os::Painter& p) {
             p.FillRect({1, 2, 3, 3}, kRed);
         },
         {2, 4, 7, 7}},
        {"a rectangle at 1.5",
         1.5,
         [](os::Painter& p) {
             p.FillRect({1, 1, 2, 2}, kRed);
         },
         {1, 1, 3, 3}},
        {"a line at 2",
         2,
         [](os::Painter& p) {
             // One row of the caller's is two of the target's: row 5 becomes 10 and 11.
             p.DrawLine({1, 5}, {4, 5}, kRed);
         },
         {2, 10, 9, 11}},
        {"an outline at 2",
         2,
         [](os::Painter& p) {
             p.StrokeRect({0, 0, 9, 4}, kRed);
         },
         {0, 0, 19, 9}},
        {"with an origin",
         2,
         [](os::Painter& p) {
             // The origin is in the caller's pixels and is scaled with the shape: 3 * 2 = 6.
             p.SetOrigin({3, 3});
             p.FillRect({0, 0, 0, 0}, kRed);
         },
         {6, 6, 7, 7}},
    };
    for (const Case& c : cases) {
        // A fresh canvas and painter for each case, so neither old pixels nor an origin set by an
        // earlier case can leak in.
        os::Bitmap canvas(40, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                SetPixel(canvas, x, y, kGround);
        os::Painter scaled(&canvas);
        scaled.SetScale(c.scale);
        c.draw(scaled);
        EXPECT_EQ(Changed(canvas), c.covered) << c.what;
    }
}

TEST_F(PainterScale, AnOutlineAtTwoIsTwoPixelsThickAndHollow) {
    painter.SetScale(2);
    painter.StrokeRect({0, 0, 9, 9}, kRed);
    // The left edge takes columns 0 and 1 and the bottom edge rows 18 and 19, so these two points
    // lie on the inner part of the left edge and the outer part of the bottom one.
    EXPECT_EQ(PixelAt(bitmap, 1, 10), kRedPixel);
    EXPECT_EQ(PixelAt(bitmap, 18, 19), kRedPixel);
    // The first and last pixels inside the frame must be untouched.
    EXPECT_EQ(PixelAt(bitmap, 2, 2), kGround);
    EXPECT_EQ(PixelAt(bitmap, 17, 17), kGround);
}

TEST_F(PainterScale, NeighboursTileWithoutGapsOrOverlapsAtAFractionalScale) {
    painter.SetScale(1.5);
    painter.SetMode(4); // blended: a pixel painted twice would show darker
    // Ten pixels share 15 target columns, so they are one and two columns wide in turn: 0, then 1
    // to 2, then 3, then 4 to 5. Each must start exactly where the one before it ended.
    for (int x = 0; x < 10; ++x)
        painter.FillRect({float(x), 0, float(x), 0}, os::Color32_s(255, 0, 0, 128));
    for (int x = 0; x < 15; ++x)
        EXPECT_EQ(PixelAt(bitmap, x, 0), PixelAt(bitmap, 0, 0)) << x;
    EXPECT_EQ(PixelAt(bitmap, 15, 0), kGround);
}

TEST_F(PainterScale, ABitmapOfTheDisplaysResolutionIsCopiedPixelForPixel) {
    os::Bitmap icon(4, 4);
    // Each pixel gets a colour of its own, so a shifted, repeated or averaged pixel would show.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(icon, x, y, Argb{255, 10 * x, 10 * y, 7});
    painter.SetScale(2);
    // The target rectangle is 2 x 2 of the caller's pixels, which is 4 x 4 on the canvas, the size
    // of the icon. It starts at 1 * 2 = 2.
    painter.DrawBitmap(&icon, {0, 0, 3, 3}, {1, 1, 2, 2}); // two of its pixels a side
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(bitmap, 2 + x, 2 + y), (Argb{255, 10 * x, 10 * y, 7}));
    // The same bitmap into one pixel of the caller's: scaled down to the two under it.
    painter.DrawBitmap(&icon, {0, 0, 3, 3}, {10, 10, 10, 10});
    // The box spans both blits: the first begins at 2, and the second covers 20 and 21.
    EXPECT_EQ(Changed(bitmap), os::Rect(2, 2, 21, 21));
}

TEST_F(PainterScale, TheClipIsGivenAndReadInTheCallersPixels) {
    painter.SetScale(2);
    painter.SetClip({2, 2, 5, 5});
    EXPECT_EQ(painter.GetClip(), os::Rect(2, 2, 5, 5));
    // The fill covers the whole canvas, so what changed is the clip itself: 2 to 5 becomes 4 to
    // 11.
    painter.FillRect({0, 0, 19, 19}, kRed);
    EXPECT_EQ(Changed(bitmap), os::Rect(4, 4, 11, 11));
    // Never larger than the target: 40 pixels are 20 of the caller's.
    painter.SetClip({0, 0, 100, 100});
    EXPECT_EQ(painter.GetClip(), os::Rect(0, 0, 19, 19));
}

TEST(PainterScaleText, DrawsAtTwiceTheSizeForTheSameMeasuredWidth) {
    // Returns the width in target pixels from the first to the last column that is not pure white,
    // so faint anti-aliased edges count as ink.
    auto inkWidth = [](double scale) {
        os::Bitmap canvas(400, 80);
        os::Painter painter(&canvas);
        painter.SetScale(scale);
        // At scale 2 this reaches far beyond the canvas and is clipped; it only has to cover the
        // background at both scales.
        painter.FillRect({0, 0, 399, 79}, os::Color32_s(255, 255, 255));
        painter.DrawString({2, 20}, "Launch all apps", os::Color32_s(0, 0, 0), 12, false);
        int left = 400, right = -1;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 400; ++x)
                if (PixelAt(canvas, x, y) != Argb{255, 255, 255, 255}) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    const int ordinary = inkWidth(1);
    // A few pixels of tolerance, because glyph edges are rasterised anew at each size and do not
    // double exactly.
    EXPECT_NEAR(inkWidth(2), 2 * ordinary, 4);
}

} // namespace
