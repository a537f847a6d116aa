// The arithmetic the Wayland display rests on: screen rectangles onto surfaces, pop-up
// placement, and how scale sizes buffers and damage.
#include <gtest/gtest.h>

#include <cmath>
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

TEST(WaylandGeometry, WindowSystemDrawsAtTheOutputsScale) {
    const struct {
        int integer;
        IPoint pixels, logical;
        bool fractional;
        double expected;
    } cases[] = {
        {1, {1280, 800}, {1280, 800}, false, 1.0}, {2, {1280, 800}, {640, 400}, false, 2.0},
        {2, {1280, 800}, {853, 533}, false, 2.0}, // 1.5 without fractional-scale-v1
        {2, {1280, 800}, {853, 533}, true, 1.5},   {2, {1920, 1080}, {1536, 864}, true, 1.25},
        {1, {1280, 800}, {0, 0}, true, 1.0},     // no logical size told yet
        {9, {1280, 800}, {142, 88}, false, 4.0}, // beyond any screen's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.integer << " " << c.logical.x << " " << c.fractional);
        EXPECT_DOUBLE_EQ(OutputDrawingScale(c.integer, c.pixels, c.logical, c.fractional),
                         c.expected);
    }
}

TEST(WaylandGeometry, LogicalSizesSurviveTheTripThroughTheDisplaysPixels) {
    const struct {
        double scale;
        IPoint logical, device;
    } cases[] = {
        {1.0, {1280, 30}, {1280, 30}},
        {2.0, {853, 533}, {1706, 1066}},
        {1.5, {853, 533}, {1279, 799}},
        {1.25, {91, 47}, {113, 58}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(DeviceSizeOf(c.logical, c.scale), c.device);
        EXPECT_EQ(LogicalSizeOf(c.device, c.scale), c.logical);
        Rect frame =
            LogicalFrameOf(Rect(6, 9, float(c.device.x + 5), float(c.device.y + 8)), c.scale);
        EXPECT_EQ(PixelsOf(frame),
                  (PixelBox{int(std::lround(6 / c.scale)), int(std::lround(9 / c.scale)),
                            c.logical.x, c.logical.y}));
    }
}

TEST(WaylandGeometry, ImageIsHandedOverAsItIsWhereItsScaleIsTheSurfaces) {
    EXPECT_EQ(ImageToBufferFactor(2.0, {2, 0}), 1.0);
    EXPECT_EQ(ImageToBufferFactor(1.5, {2, 180}), 1.0);
    // The surface went to an output of another scale: the buffers follow it.
    EXPECT_EQ(ImageToBufferFactor(2.0, {1, 0}), 0.5);
    EXPECT_EQ(ImageToBufferFactor(1.0, {3, 0}), 3.0);
    EXPECT_DOUBLE_EQ(ImageToBufferFactor(1.5, {2, 0}), 2.0 / 1.5);
}

TEST(WaylandGeometry, DamageCoversEveryBufferPixelItTouches) {
    const struct {
        double factor; // buffer pixels per image pixel
        PixelBox damage;
        IPoint buffer;
        PixelBox expected;
    } cases[] = {
        {1.0, {4, 3, 24, 24}, {1280, 30}, {4, 3, 24, 24}},
        {2.0, {4, 3, 24, 24}, {2560, 60}, {8, 6, 48, 48}},
        {1.5, {1, 1, 1, 1}, {1920, 45}, {1, 1, 2, 2}},         // 1.5 .. 3.0
        {1.5, {1279, 29, 5, 5}, {1920, 45}, {1918, 43, 2, 2}}, // clipped to the buffer
        {0.5, {3, 3, 2, 2}, {640, 15}, {1, 1, 2, 2}},          // an image at 2 on scale 1
        {1.0, {0, 0, 0, 0}, {1280, 30}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BufferDamage(c.damage, c.factor, c.buffer), c.expected)
            << c.factor << ": " << c.damage.x << "," << c.damage.y << " " << c.damage.width << "x"
            << c.damage.height;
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

TEST(WaylandGeometry, ShrunkCopyAveragesThePixelsEachTargetPixelCovers) {
    // A 4 x 2 image drawn at 2 shown on an output of scale 1: one line of a pixel's width
    // (0xff in the blue channel) must not fall between the pixels taken.
    std::vector<uint32_t> source = {0x000000ff, 0, 0x00000010, 0x00000030,
                                    0x000000ff, 0, 0x00000010, 0x00000030};
    std::vector<uint32_t> target(2, 0);
    CopyScaled({reinterpret_cast<const uint8_t*>(source.data()), 16, {4, 2}}, 0.5,
               {reinterpret_cast<uint8_t*>(target.data()), 8, {2, 1}}, {0, 0, 2, 1});
    EXPECT_EQ(target, (std::vector<uint32_t>{0x00000080, 0x00000020}));
}

} // namespace
