// Window frames between the window system's pixels and the display's, at the far edges of a
// screen that a fractional scale does not divide.
#include "graphics/PixelScale.h"

#include <gtest/gtest.h>

namespace os {
namespace {

constexpr IPoint kScreen{1280, 800}; // display pixels; 853 1/3 x 533 1/3 at 1.5

TEST(PixelScaleFrames, FramesAlongTheFarEdgesEndOnTheDisplaysLastPixelsBothWays) {
    const PixelScale scale(1.5);
    ASSERT_EQ(scale.ToLogical(kScreen), IPoint(854, 534));
    struct Case {
        const char* what;
        Rect logical, device;
    };
    const Case cases[] = {
        {"a strip along the top", {0, 0, 853, 29}, {0, 0, 1279, 44}},
        {"a strip along the bottom", {0, 504, 853, 533}, {0, 756, 1279, 799}},
        {"a window short of the edges", {10, 20, 109, 69}, {15, 30, 164, 104}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scale.FrameToDevice(c.logical, kScreen), c.device) << c.what;
        // The window manager confirming the frame leaves the window's frame as it was.
        EXPECT_EQ(scale.FrameToLogical(c.device, kScreen), c.logical) << c.what;
    }
}

TEST(PixelScaleFrames, AtScaleOneFramesAndTheScreenStayAsTheyAre) {
    const PixelScale scale;
    const Rect frame(0, 770, 1279, 799);
    EXPECT_EQ(scale.ToLogical(kScreen), kScreen);
    EXPECT_EQ(scale.FrameToDevice(frame, kScreen), frame);
    EXPECT_EQ(scale.FrameToLogical(frame, kScreen), frame);
}

} // namespace
} // namespace os
