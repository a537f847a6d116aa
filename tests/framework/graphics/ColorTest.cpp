/*
 * Checks the table of default colours: that text can be read on its background, that the dock's
 * shaded band is visible, and that the table can be read while another thread writes it. The first
 * two compare colours through small integer helpers, so they hold for a changed palette as long as
 * the contrasts remain. The last one writes to the table that the whole process shares and puts
 * the old colour back at the end.
 */
#include <gtest/gtest.h>

#include <thread>

#include "graphics/Color.h"

namespace {

int Luminance(const os::Color32_s& c) {
    // The weights add up to 1000, so white gives 255 and black 0.
    return (299 * c.red + 587 * c.green + 114 * c.blue) / 1000;
}

os::Color32_s Average(const os::Color32_s& a, const os::Color32_s& b) {
    return os::Color32_s((a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2);
}

} // namespace

TEST(DefaultColours, TextStandsOutFromItsBackground) {
    struct {
        os::default_color_t text, background;
    } pairs[] = {
        {os::COL_TEXT, os::COL_TEXT_BACKGROUND},
        {os::COL_TEXT, os::COL_NORMAL},
        {os::COL_MENU_TEXT, os::COL_MENU_BACKGROUND},
        {os::COL_SEL_MENU_TEXT, os::COL_SEL_MENU_BACKGROUND},
        {os::COL_SEL_MENU_TEXT, os::COL_SELECTION},
        {os::COL_LISTVIEW_TAB_TEXT, os::COL_LISTVIEW_TAB},
    };
    for (const auto& p : pairs) {
        // The absolute difference accepts light text on dark as well as dark on light.
        int contrast = std::abs(Luminance(os::get_default_color(p.text)) -
                                Luminance(os::get_default_color(p.background)));
        EXPECT_GT(contrast, 100) << "entries " << p.text << " on " << p.background;
    }
    // Walks the whole table by index, so a newly added entry must be opaque too.
    for (int i = 0; i < os::COL_COUNT; ++i)
        EXPECT_EQ(os::get_default_color(os::default_color_t(i)).alpha, 255) << i;
}

TEST(DefaultColours, DockBandDarkensDownwardInEveryChannel) {
    os::Color32_s border = os::get_default_color(os::COL_NORMAL_WND_BORDER);
    // The ends of the band lie halfway between the border colour and the shine or shadow. The
    // division by 30 is an integer one, so a difference of 29 gives 0 and fails.
    os::Color32_s top = Average(os::get_default_color(os::COL_SHINE), border);
    os::Color32_s bottom = Average(os::get_default_color(os::COL_SHADOW), border);
    // A step of at least 1 per row in every channel makes a smooth, visible band.
    EXPECT_GE((top.red - bottom.red) / 30, 1);
    EXPECT_GE((top.green - bottom.green) / 30, 1);
    EXPECT_GE((top.blue - bottom.blue) / 30, 1);
}

TEST(DefaultColours, SetAndGetAreSafeFromAnyThread) {
    const os::Color32_s original = os::get_default_color(os::COL_FOCUS);
    // The two colours differ in every channel, so a mixture of both matches neither. The original
    // is accepted as well because the reader may start before the first write.
    const os::Color32_s a(1, 2, 3, 4), b(250, 251, 252, 253);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            os::set_default_color(os::COL_FOCUS, i % 2 ? a : b);
    });
    for (int i = 0; i < 2000; ++i) {
        os::Color32_s seen = os::get_default_color(os::COL_FOCUS);
        ASSERT_TRUE(seen == a || seen == b || seen == original) << "torn colour";
    }
    writer.join();
    os::set_default_color(os::COL_FOCUS, original);
    EXPECT_EQ(os::get_default_color(os::COL_FOCUS), original);
    // COL_COUNT is one past the last entry: writing there does nothing, and reading outside the
    // table gives a default colour.
    os::set_default_color(os::default_color_t(os::COL_COUNT), a); // ignored
    EXPECT_EQ(os::get_default_color(os::default_color_t(-1)), os::Color32_s());
}
