// The arithmetic the Wayland display rests on: screen rectangles onto surfaces, pop-up
// placement, and how scale sizes buffers and damage.
#include <gtest/gtest.h>

#include <vector>

#include "display/wayland/ShmBuffer.h"
#include "display/wayland/WaylandGeometry.h"

namespace {

using os::IPoint;
using os::Point;
using os::Rect;
using namespace os::wayland;

TEST(WaylandGeometry, StripSitsOnItsEdgeAcrossTheWholeWidth) {
    const struct {
        IPoint screen;
        bool top;
        int height;
        Rect frame;
    } cases[] = {
        {{1280, 800}, true, 30, {0, 0, 1279, 29}},
        {{1280, 800}, false, 30, {0, 770, 1279, 799}},
        {{640, 20}, true, 30, {0, 0, 639, 19}},     // never taller than the screen
        {{640, 480}, false, 0, {0, 479, 639, 479}}, // at least one pixel
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripFrame(c.screen, c.top, c.height), c.frame)
            << c.screen.x << "x" << c.screen.y << (c.top ? " top " : " bottom ") << c.height;
}

TEST(WaylandGeometry, PopupLandsOnTheFrameAskedForRelativeToItsParent) {
    const struct {
        const char* what;
        Rect frame, anchor;
        Point parentOrigin;
        PixelBox anchorBox;
        IPoint offset, size;
    } cases[] = {
        // A menu opened at the pointer on a top strip: the anchor is its own corner pixel.
        {"no anchor", {16, 12, 105, 59}, {}, {0, 0}, {16, 12, 1, 1}, {0, 0}, {90, 48}},
        // Below the icon: the offset carries it from the icon's corner to the frame.
        {"below the icon",
         {4, 30, 93, 77},
         {4, 3, 27, 26},
         {0, 0},
         {4, 3, 24, 24},
         {0, 27},
         {90, 48}},
        // On a bottom strip the parent's origin is not the screen's.
        {"bottom strip",
         {16, 700, 105, 779},
         {4, 773, 27, 796},
         {0, 770},
         {4, 3, 24, 24},
         {12, -73},
         {90, 80}},
        // From a window the window system placed at (389, 264).
        {"from a window", {400, 300, 499, 349}, {}, {389, 264}, {11, 36, 1, 1}, {0, 0}, {100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PopupPlacement place = PlacePopup(c.frame, c.anchor, c.parentOrigin);
        EXPECT_EQ(place.anchor, c.anchorBox);
        EXPECT_EQ(place.offset, c.offset);
        EXPECT_EQ(place.size, c.size);
        // Unconstrained, the compositor puts the top-left at anchor corner + offset.
        EXPECT_EQ(float(place.anchor.x + place.offset.x) + c.parentOrigin.x, c.frame.left);
        EXPECT_EQ(float(place.anchor.y + place.offset.y) + c.parentOrigin.y, c.frame.top);
    }
}

TEST(WaylandGeometry, BuffersAreWholeMultiplesOfAnIntegerScaleAndRoundedForFractions) {
    const struct {
        SurfaceScale scale;
        IPoint logical, buffer;
        int bufferScale;
        bool viewport;
    } cases[] = {
        {{1, 0}, {1280, 30}, {1280, 30}, 1, false},
        {{2, 0}, {1280, 30}, {2560, 60}, 2, false},
        {{3, 0}, {91, 47}, {273, 141}, 3, false},
        {{1, 180}, {1280, 30}, {1920, 45}, 1, true}, // 1.5
        {{2, 150}, {91, 47}, {114, 59}, 1, true},    // 1.25 wins over the integer scale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale.integer << " " << c.scale.fractional);
        EXPECT_EQ(BufferSize(c.logical, c.scale), c.buffer);
        EXPECT_EQ(c.scale.BufferScale(), c.bufferScale);
        EXPECT_EQ(c.scale.HasViewport(), c.viewport);
    }
}

TEST(WaylandGeometry, DamageCoversEveryBufferPixelItTouches) {
    const struct {
        SurfaceScale scale;
        PixelBox damage;
        IPoint buffer;
        PixelBox expected;
    } cases[] = {
        {{1, 0}, {4, 3, 24, 24}, {1280, 30}, {4, 3, 24, 24}},
        {{2, 0}, {4, 3, 24, 24}, {2560, 60}, {8, 6, 48, 48}},
        {{1, 180}, {1, 1, 1, 1}, {1920, 45}, {1, 1, 2, 2}},         // 1.5 .. 3.0
        {{1, 180}, {1279, 29, 5, 5}, {1920, 45}, {1918, 43, 2, 2}}, // clipped to the buffer
        {{1, 0}, {0, 0, 0, 0}, {1280, 30}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BufferDamage(c.damage, c.scale, c.buffer), c.expected)
            << c.damage.x << "," << c.damage.y << " " << c.damage.width << "x" << c.damage.height;
}

TEST(WaylandGeometry, UnionIgnoresAnEmptySide) {
    EXPECT_EQ(Union({}, {1, 2, 3, 4}), (PixelBox{1, 2, 3, 4}));
    EXPECT_EQ(Union({1, 2, 3, 4}, {}), (PixelBox{1, 2, 3, 4}));
    EXPECT_EQ(Union({0, 0, 2, 2}, {5, 1, 1, 4}), (PixelBox{0, 0, 6, 5}));
}

TEST(WaylandGeometry, OddFramesBecomeSanePixels) {
    EXPECT_EQ(PixelsOf({0, 0, 1279, 29}), (PixelBox{0, 0, 1280, 30}));
    EXPECT_EQ(PixelsOf({5, 5, 2, 2}), (PixelBox{5, 5, 1, 1})); // inverted: one pixel
    EXPECT_EQ(PixelsOf({0, 0, 1e30f, 10}).width, 1 << 20);
    EXPECT_EQ(FrameOf({3, 4, 10, 20}), (Rect{3, 4, 12, 23}));
}

TEST(WaylandGeometry, ScaledCopyTakesTheNearestSourcePixelAndOnlyTheBox) {
    // A 2 x 2 source shown at scale 2 into a 4 x 4 target, of which only the right half.
    std::vector<uint32_t> source = {1, 2, 3, 4};
    std::vector<uint32_t> target(16, 0);
    CopyScaled({reinterpret_cast<const uint8_t*>(source.data()), 8, {2, 2}}, 2.0,
               {reinterpret_cast<uint8_t*>(target.data()), 16, {4, 4}}, {2, 0, 9, 9});
    EXPECT_EQ(target, (std::vector<uint32_t>{0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 4, 4, 0, 0, 4, 4}));
    // At scale 1 rows are copied as they are.
    std::vector<uint32_t> same(4, 0);
    CopyScaled({reinterpret_cast<const uint8_t*>(source.data()), 8, {2, 2}}, 1.0,
               {reinterpret_cast<uint8_t*>(same.data()), 8, {2, 2}}, {0, 0, 2, 2});
    EXPECT_EQ(same, source);
}

} // namespace
