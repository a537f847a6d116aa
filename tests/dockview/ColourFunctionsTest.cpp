/*
 * Checks two colour functions against tables of worked cases, comparing whole colours, alpha
 * included. Both tests fill the same row type, whose text names the failing case. A mismatch
 * prints its channels as numbers through the printer in namespace os, where gtest finds it by the
 * argument's type.
 */
#include <gtest/gtest.h>

#include "dockview/ColourFunctions.h"

namespace os {
void PrintTo(const Color32_s& c, std::ostream* out) {
    *out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha)
         << ")";
}
} // namespace os

namespace {

struct Case {
    const char* what;
    os::Color32_s first;
    os::Color32_s second; // unused by Tint
    float weight;
    os::Color32_s expected;
};

TEST(BlendColours, TruncatesClampsAndKeepsTheFirstAlpha) {
    // Each channel is first * weight + second * (1 - weight), cut to a whole number and held to
    // 0..255: 255 at 0.5 gives 127.5, so 127, and 0 against 255 at 1.5 gives -127.5, so 0. Alpha
    // is the first colour's, whatever the weight.
    const Case cases[] = {
        {"halfway truncates", {255, 255, 255, 255}, {0, 0, 0, 0}, 0.5f, {127, 127, 127, 255}},
        {"below zero is raised", {0, 0, 0, 3}, {255, 255, 255, 255}, 1.5f, {0, 0, 0, 3}},
        {"above 255 is lowered", {255, 200, 100, 7}, {0, 0, 0, 255}, 2.0f, {255, 255, 200, 7}},
        {"weight 1 is the first", {10, 20, 30, 40}, {200, 200, 200, 200}, 1.0f, {10, 20, 30, 40}},
        {"weight 0 is the second", {10, 20, 30, 40}, {1, 2, 3, 200}, 0.0f, {1, 2, 3, 40}},
        {"channels apart", {255, 0, 100, 9}, {0, 255, 50, 1}, 0.5f, {127, 127, 75, 9}},
        {"huge weight saturates", {1, 0, 0, 5}, {0, 1, 0, 5}, 1e30f, {255, 0, 0, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendColours(c.first, c.second, c.weight), c.expected) << c.what;
}

TEST(Tint, PullsTowardGreyWithTruncationAndClamping) {
    // The grey is 127, not 127.5: 128 at weight 2 gives 256 - 127 = 129, while 10 gives 20 - 127
    // and is raised to 0. Alpha passes through.
    const Case cases[] = {
        {"above and below", {255, 10, 128, 1}, {}, 2.0f, {255, 0, 129, 1}},
        {"black at half", {0, 0, 0, 9}, {}, 0.5f, {63, 63, 63, 9}},
        {"1 at half", {1, 1, 1, 255}, {}, 0.5f, {64, 64, 64, 255}},
        {"white at half", {255, 255, 255, 0}, {}, 0.5f, {191, 191, 191, 0}},
        {"weight 0 is the grey", {0, 100, 255, 77}, {}, 0.0f, {127, 127, 127, 77}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tint(c.first, c.weight), c.expected) << c.what;
}

} // namespace
