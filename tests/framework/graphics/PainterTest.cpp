/*
 * Draws lines, rectangles, text and bitmaps with os::Painter on a small canvas and checks which
 * pixels changed and to what. The fixture fills the canvas with one ground colour; Changed lists
 * the pixels that differ from it and Block lists a rectangle in the same order, so the two lists
 * can be compared directly. Mode, origin and clip are state of the painter and hold for later
 * calls, but each test starts with a new painter. Coordinates include their right and bottom edges
 * throughout.
 */
#include <gtest/gtest.h>

#include "PngFixtures.h"
#include "graphics/Painter.h"

using namespace graphics_test;

namespace {

// The drawing modes by number, as views pass them.
constexpr int kCopy = 0, kOver = 1, kInvert = 2, kBlend = 4;

// The channels differ from each other, so swapped channels would show even where nothing but the
// ground is involved.
const Argb kGround{255, 10, 20, 30};
const os::Color32_s kRed(255, 0, 0);
const Argb kRedPixel{255, 255, 0, 0};

// A 16 x 12 canvas filled with an opaque ground colour, and a painter over it.
class PainterTest : public testing::Test {
protected:
    // The bitmap member has to stay declared before the painter, which receives its address here.
    PainterTest() : bitmap(16, 12), painter(&bitmap) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                SetPixel(bitmap, x, y, kGround);
    }
    // The pixels that no longer hold the ground colour, as "x,y" strings.
    std::vector<std::string> Changed() const {
        std::vector<std::string> changed;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                if (PixelAt(bitmap, x, y) != kGround)
                    changed.push_back(std::to_string(x) + "," + std::to_string(y));
        return changed;
    }
    // Lists the pixels row by row from left to right, exactly as Changed does; another order would
    // make equal sets compare as different.
    static std::vector<std::string> Block(int left, int top, int right, int bottom) {
        std::vector<std::string> pixels;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                pixels.push_back(std::to_string(x) + "," + std::to_string(y));
        return pixels;
    }
    os::Bitmap bitmap;
    os::Painter painter;
};

struct LineCase {
    os::Point from, to;
    int left, top, right, bottom; // the pixels expected, inclusive
};

// The canvas fixture already is a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PainterLines : public PainterTest, public testing::WithParamInterface<LineCase> {};

TEST_P(PainterLines, StraightLinesCoverExactlyTheirPixels) {
    const LineCase& c = GetParam();
    painter.DrawLine(c.from, c.to, kRed);
    EXPECT_EQ(Changed(), Block(c.left, c.top, c.right, c.bottom));
    EXPECT_EQ(PixelAt(bitmap, c.left, c.top), kRedPixel);
    EXPECT_EQ(PixelAt(bitmap, c.right, c.bottom), kRedPixel);
}

// Horizontal and vertical lines are drawn in both directions and must cover the same pixels, both
// ends included. Equal ends give one pixel, and a line from -5 to 40 is cut to columns 0 to 15.
INSTANTIATE_TEST_SUITE_P(
    Lines, PainterLines,
    testing::Values(LineCase{{2, 5}, {9, 5}, 2, 5, 9, 5}, LineCase{{9, 5}, {2, 5}, 2, 5, 9, 5},
                    LineCase{{4, 1}, {4, 10}, 4, 1, 4, 10}, LineCase{{4, 10}, {4, 1}, 4, 1, 4, 10},
                    LineCase{{7, 7}, {7, 7}, 7, 7, 7, 7}, LineCase{{-5, 0}, {40, 0}, 0, 0, 15, 0}));

TEST_F(PainterTest, DiagonalLinesAreSmoothAndReachBothEnds) {
    painter.DrawLine({1, 1}, {10, 7}, kRed);
    // The ends may be anti-aliased, so they only have to be clearly red: above 100, where the
    // ground has 10.
    for (auto [x, y] : {std::pair{1, 1}, {10, 7}})
        EXPECT_GT(PixelAt(bitmap, x, y).r, 100) << x << "," << y;
    bool partial = false;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            int r = PixelAt(bitmap, x, y).r;
            // A red between that of the ground and full red can only come from partial coverage.
            partial |= r > 10 && r < 250;
        }
    EXPECT_TRUE(partial) << "no anti-aliased pixel";
    // The two corners off the diagonal must stay untouched.
    EXPECT_EQ(PixelAt(bitmap, 10, 1), kGround);
    EXPECT_EQ(PixelAt(bitmap, 1, 7), kGround);
}

TEST_F(PainterTest, RectanglesIncludeTheirRightAndBottomEdges) {
    painter.FillRect(os::Rect(0, 0, 9, 9), kRed);
    EXPECT_EQ(Changed(), Block(0, 0, 9, 9));

    // Repaints everything in the ground colour, after which Changed starts from an empty list
    // again.
    painter.FillRect(os::Rect(0, 0, 15, 11), os::Color32_s(10, 20, 30));
    painter.StrokeRect(os::Rect(2, 3, 6, 7), kRed);
    // Keeps the pixels of the 5 x 5 block in columns 2 and 6 or rows 3 and 7, which makes 25 - 9 =
    // 16. Matching the start and end of the text works because these coordinates have one digit.
    std::vector<std::string> outline;
    for (const std::string& p : Block(2, 3, 6, 7))
        if (p.find("2,") == 0 || p.find("6,") == 0 || p.ends_with(",3") || p.ends_with(",7"))
            outline.push_back(p);
    EXPECT_EQ(Changed(), outline);
}

TEST_F(PainterTest, OriginMovesDrawingButNotTheClip) {
    painter.SetOrigin({3, 2});
    painter.FillRect(os::Rect(0, 0, 1, 1), kRed);
    EXPECT_EQ(Changed(), Block(3, 2, 4, 3));

    // The clip is given in target pixels although an origin is set, and it comes back unchanged.
    painter.SetClip(os::Rect(4, 3, 6, 5));
    EXPECT_EQ(painter.GetClip(), os::Rect(4, 3, 6, 5));
    // Even moved by (3, 2) this covers the whole canvas, so only the clip limits it.
    painter.FillRect(os::Rect(-10, -10, 30, 30), os::Color32_s(0, 0, 255));
    EXPECT_EQ(PixelAt(bitmap, 3, 2), kRedPixel);
    for (const std::string& p : Block(4, 3, 6, 5)) {
        // stoi stops at the comma, so the first call reads x alone.
        int x = std::stoi(p), y = std::stoi(p.substr(p.find(',') + 1));
        EXPECT_EQ(PixelAt(bitmap, x, y), (Argb{255, 0, 0, 255})) << p;
    }
    EXPECT_EQ(Changed().size(), 4u + 9u - 1u); // the red block overlaps the clip at (4, 3)
}

TEST_F(PainterTest, ClipIsLimitedToTheTargetAndAnInvalidClipDrawsNothing) {
    painter.SetClip(os::Rect(-5, -5, 100, 3));
    EXPECT_EQ(painter.GetClip(), os::Rect(0, 0, 15, 3));
    // A default rectangle is invalid, and such a clip means that nothing may be drawn, not that
    // there is no limit.
    painter.SetClip(os::Rect());
    EXPECT_FALSE(painter.GetClip().IsValid());
    painter.FillRect(os::Rect(0, 0, 15, 11), kRed);
    painter.DrawLine({0, 0}, {15, 11}, kRed);
    painter.DrawString({2, 10}, "x", os::Color32_s(0, 0, 0), 10, false);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(PainterTest, SolidColoursInEachMode) {
    const os::Color32_s half(200, 100, 50, 128); // premultiplied: 128, 100, 50, 25
    struct {
        int mode;
        os::Color32_s colour;
        // Copy stores the premultiplied colour, even a transparent one. Over stores it too,
        // without mixing, but skips alpha 0. Blend mixes with the ground. Invert turns each ground
        // channel c into 255 - c and takes no colour from the red: 10, 20, 30 become 245, 235,
        // 225.
        Argb expected;
    } cases[] = {
        {kCopy, half, {128, 100, 50, 25}},
        {kCopy, os::Color32_s(0, 0, 0, 0), {0, 0, 0, 0}},
        {kOver, half, {128, 100, 50, 25}},
        {kOver, os::Color32_s(0, 0, 0, 0), kGround},
        {kBlend, half, {255, 105, 60, 40}}, // 100 + 10 * 127 / 255, ...
        {kBlend, os::Color32_s(1, 2, 3, 0), kGround},
        {kInvert, kRed, {255, 245, 235, 225}},
    };
    for (const auto& c : cases) {
        // The cases share one pixel, so the ground must be put back before each.
        SetPixel(bitmap, 5, 5, kGround);
        painter.SetMode(c.mode);
        painter.FillRect(os::Rect(5, 5, 5, 5), c.colour);
        Argb got = PixelAt(bitmap, 5, 5);
        // Cairo carries colours at 16 bits, so a composited channel may round either way.
        EXPECT_NEAR(got.a, c.expected.a, 1) << "mode " << c.mode;
        EXPECT_NEAR(got.r, c.expected.r, 1) << "mode " << c.mode;
        EXPECT_NEAR(got.g, c.expected.g, 1) << "mode " << c.mode;
        EXPECT_NEAR(got.b, c.expected.b, 1) << "mode " << c.mode;
    }
}

TEST_F(PainterTest, InvertedOutlineCornersAreInvertedOnce) {
    painter.SetMode(kInvert);
    // A corner belongs to two edges. If both inverted it, the second pass would restore the ground
    // and leave a hole there.
    painter.StrokeRect(os::Rect(1, 1, 4, 4), kRed);
    EXPECT_EQ(PixelAt(bitmap, 1, 1), (Argb{255, 245, 235, 225}));
    EXPECT_EQ(PixelAt(bitmap, 4, 4), (Argb{255, 245, 235, 225}));
    EXPECT_EQ(PixelAt(bitmap, 2, 2), kGround);
}

// A 3 x 1 source: opaque green, half-transparent white-ish, fully transparent.
class PainterBlitTest : public PainterTest {
protected:
    PainterBlitTest() : source(3, 1) {
        // SetPixel stores premultiplied values as they are, so the middle pixel is already 100,
        // 50, 25 at alpha 128.
        SetPixel(source, 0, 0, {255, 0, 255, 0});
        SetPixel(source, 1, 0, {128, 100, 50, 25});
        SetPixel(source, 2, 0, {0, 0, 0, 0});
    }
    // Copies the three pixels one to one to row 6, columns 4 to 6, in the given mode and returns
    // what the canvas then holds there.
    std::vector<Argb> Blit(int mode) {
        painter.SetMode(mode);
        painter.DrawBitmap(&source, os::Rect(0, 0, 2, 0), os::Rect(4, 6, 6, 6));
        return {PixelAt(bitmap, 4, 6), PixelAt(bitmap, 5, 6), PixelAt(bitmap, 6, 6)};
    }
    os::Bitmap source;
};

TEST_F(PainterBlitTest, CopyReplacesEveryPixel) {
    // Copy takes the transparent pixel as well, which leaves four zeros in place of the ground.
    EXPECT_EQ(Blit(kCopy), (std::vector<Argb>{{255, 0, 255, 0}, {128, 100, 50, 25}, {0, 0, 0, 0}}));
    EXPECT_EQ(Changed(), Block(4, 6, 6, 6));
}

TEST_F(PainterBlitTest, OverSkipsOnlyFullyTransparentPixels) {
    // The half-transparent pixel is stored as it is, alpha 128 included; it is not mixed with the
    // ground.
    EXPECT_EQ(Blit(kOver), (std::vector<Argb>{{255, 0, 255, 0}, {128, 100, 50, 25}, kGround}));
}

TEST_F(PainterBlitTest, BlendCompositesPremultipliedSourceOver) {
    // d = s + d * (255 - sa) / 255, rounded: 100 + 10 * 127 / 255 = 104.98 -> 105.
    EXPECT_EQ(Blit(kBlend), (std::vector<Argb>{{255, 0, 255, 0}, {255, 105, 60, 40}, kGround}));
}

TEST_F(PainterBlitTest, InvertActsWhereTheSourceIsVisible) {
    // Any alpha above 0 inverts fully: the half-transparent pixel gives the same result as the
    // opaque one, and its colour plays no part.
    EXPECT_EQ(Blit(kInvert),
              (std::vector<Argb>{{255, 245, 235, 225}, {255, 245, 235, 225}, kGround}));
}

TEST_F(PainterBlitTest, BlitsFollowOriginClipAndSourceBounds) {
    painter.SetOrigin({1, 1});
    painter.SetClip(os::Rect(0, 0, 5, 11));
    // The source rectangle reaches one pixel past the bitmap on the left.
    painter.DrawBitmap(&source, os::Rect(-1, 0, 2, 0), os::Rect(2, 3, 5, 3));
    EXPECT_EQ(PixelAt(bitmap, 3, 4), kGround); // the missing source pixel
    EXPECT_EQ(PixelAt(bitmap, 4, 4), (Argb{255, 0, 255, 0}));
    EXPECT_EQ(PixelAt(bitmap, 5, 4), (Argb{128, 100, 50, 25}));
    EXPECT_EQ(Changed(), Block(4, 4, 5, 4)); // (6, 4) lies outside the clip
}

TEST_F(PainterBlitTest, ScaledBlitsRepeatPixels) {
    // Two source pixels go to four columns and two rows, so each fills a 2 x 2 block. The values
    // must be exact, with no blending between neighbours.
    painter.DrawBitmap(&source, os::Rect(0, 0, 1, 0), os::Rect(0, 0, 3, 1));
    EXPECT_EQ(Changed(), Block(0, 0, 3, 1));
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}})
        EXPECT_EQ(PixelAt(bitmap, x, y), (Argb{255, 0, 255, 0}));
    for (auto [x, y] : {std::pair{2, 0}, {3, 1}})
        EXPECT_EQ(PixelAt(bitmap, x, y), (Argb{128, 100, 50, 25}));
}

TEST_F(PainterTest, BlitWithinTheTargetHandlesOverlap) {
    // Gives each pixel of the row its own column number as red, so that the origin of a moved
    // pixel can be told.
    for (int x = 0; x < 16; ++x)
        SetPixel(bitmap, x, 0, {255, x, 0, 0});
    // Source and target overlap, shifted right by one. Copying from left to right in place would
    // spread pixel 0 over the whole stretch, so the source must be read before it is overwritten.
    painter.DrawBitmap(&bitmap, os::Rect(0, 0, 9, 0), os::Rect(1, 0, 10, 0));
    EXPECT_EQ(PixelAt(bitmap, 0, 0), (Argb{255, 0, 0, 0}));
    for (int x = 1; x <= 10; ++x)
        EXPECT_EQ(PixelAt(bitmap, x, 0).r, x - 1) << x;
    // The first pixel after the target keeps its own value, so the copy stops at column 10.
    EXPECT_EQ(PixelAt(bitmap, 11, 0).r, 11);
}

// A 0 x 0 target has no valid clip, so shapes and text must both return without touching memory.
TEST(Painter, EmptyTargetsIgnoreDrawing) {
    os::Bitmap empty(0, 0);
    os::Painter painter(&empty);
    painter.FillRect(os::Rect(0, 0, 5, 5), kRed);
    painter.DrawString({0, 10}, "x", kRed, 10, false);
    EXPECT_FALSE(painter.GetClip().IsValid());
}

} // namespace
