// The light and dark colour schemes: readable text in both, the dock band in both, and a
// switch that writes every entry.
#include <gtest/gtest.h>

#include "graphics/Palette.h"

namespace {

using os::ColorScheme;

constexpr double WCAG_AA = 4.5; // normal text, WCAG 2 level AA

TEST(ContrastRatio, MeasuresAsWcagDoes) {
    const os::Color32_s black(0, 0, 0), white(255, 255, 255), grey(118, 118, 118);
    EXPECT_DOUBLE_EQ(os::ContrastRatio(black, white), 21.0);
    EXPECT_DOUBLE_EQ(os::ContrastRatio(white, black), 21.0);
    EXPECT_DOUBLE_EQ(os::ContrastRatio(grey, grey), 1.0);
    // #767676 is the lightest grey that passes AA on white.
    EXPECT_NEAR(os::ContrastRatio(grey, white), 4.54, 0.01);
}

// Every text colour on every background the widgets draw it on, in both schemes.
TEST(Palettes, EveryTextIsReadableOnItsBackground) {
    // The light scheme is the framework's classic one and is kept to the pixel: its selected
    // list rows (white on the lighter selection blue) are the one pair below AA, kept at
    // what they have always been.
    auto minimum = [](ColorScheme scheme, const os::TextOnBackground& pair) {
        bool classicRow = scheme == ColorScheme::Light && pair.text == os::COL_SEL_MENU_TEXT &&
                          pair.background == os::COL_SELECTION;
        return classicRow ? 3.95 : WCAG_AA;
    };
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        const os::Palette& palette = os::GetPalette(scheme);
        for (const os::TextOnBackground& pair : os::GetTextPairs()) {
            double ratio = os::ContrastRatio(palette[pair.text], palette[pair.background]);
            EXPECT_GE(ratio, minimum(scheme, pair))
                << (scheme == ColorScheme::Dark ? "dark" : "light") << " entry " << pair.text
                << " on " << pair.background;
        }
    }
}

TEST(Palettes, TheDarkSchemeIsDarkAndOpaque) {
    const os::Palette& dark = os::GetPalette(ColorScheme::Dark);
    for (os::default_color_t background :
         {os::COL_NORMAL, os::COL_MENU_BACKGROUND, os::COL_TEXT_BACKGROUND, os::COL_LISTVIEW_TAB}) {
        // Darker than mid grey, as a dark desktop's own windows are.
        EXPECT_LT(os::ContrastRatio(dark[background], os::Color32_s(0, 0, 0)), 2.0) << background;
    }
    for (const os::Color32_s& colour : dark)
        EXPECT_EQ(colour.alpha, 255);
}

// The strip's band runs from halfway between shine and border down to halfway between shadow
// and border over 30 rows: at least one step per row in every channel keeps it a band.
TEST(Palettes, TheDockBandDarkensDownwardInBoth) {
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        const os::Palette& p = os::GetPalette(scheme);
        const os::Color32_s border = p[os::COL_NORMAL_WND_BORDER];
        const os::Color32_s shine = p[os::COL_SHINE], shadow = p[os::COL_SHADOW];
        EXPECT_GE(((shine.red + border.red) / 2 - (shadow.red + border.red) / 2) / 30, 1);
        EXPECT_GE(((shine.green + border.green) / 2 - (shadow.green + border.green) / 2) / 30, 1);
        EXPECT_GE(((shine.blue + border.blue) / 2 - (shadow.blue + border.blue) / 2) / 30, 1);
    }
}

TEST(Palettes, ASwitchWritesEveryEntryAndLightIsTheClassicScheme) {
    const os::Palette& light = os::GetPalette(ColorScheme::Light);
    EXPECT_EQ(light[os::COL_NORMAL], os::Color32_s(218, 219, 223));
    EXPECT_EQ(light[os::COL_SEL_MENU_BACKGROUND], os::Color32_s(62, 112, 190));
    for (ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        os::SetColorScheme(scheme);
        EXPECT_EQ(os::GetColorScheme(), scheme);
        for (int i = 0; i < os::COL_COUNT; ++i)
            EXPECT_EQ(os::get_default_color(os::default_color_t(i)),
                      os::GetPalette(scheme)[size_t(i)])
                << i;
    }
}

} // namespace
