// The desktop's scale from its settings: Xft.dpi found in a resource database as xrdb leaves
// it, and the toolkits' variables that win over it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/DesktopScale.h"

namespace {

TEST(FindXftDpi, ReadsTheValueAsXrdbWritesItAndIgnoresEverythingElse) {
    struct Case {
        std::string resources;
        std::optional<double> dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xcursor.size:\t24\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi:  120.5  \r\n", 120.5},       // blanks and a CR around the value
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192}, // the last of repeated names, as xrdb keeps
        {"Xft.dpi:\t192", 192},                 // no final newline
        {"", std::nullopt},
        {"Xft.hinting:\t1\n", std::nullopt},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xft.dpi:\t-192\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t192dpi\n", std::nullopt},
        {"Xft.dpix:\t192\n", std::nullopt}, // another resource whose name starts alike
        {"*dpi:\t192\n", std::nullopt},
        {"Xft.dpi\n", std::nullopt}, // no colon
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::FindXftDpi(c.resources), c.dpi) << c.resources;
}

TEST(ChooseDisplayScale, ToolkitScaleWinsThenQtThenTheFontResolution) {
    struct Case {
        const char* gdk;
        const char* qt;
        std::optional<double> dpi;
        double scale;
    };
    const Case cases[] = {
        {nullptr, nullptr, std::nullopt, 1},
        {nullptr, nullptr, 96, 1},
        {nullptr, nullptr, 192, 2},
        {nullptr, nullptr, 144, 1.5},
        {nullptr, nullptr, 97, 1},     // a resolution a little off 96 stays at 1
        {nullptr, nullptr, 115, 1.25}, // rounded to the nearest quarter
        {nullptr, nullptr, 72, 1},     // never smaller than an ordinary screen
        {nullptr, nullptr, 960, 4},    // nor absurdly large
        {"2", nullptr, 96, 2},
        {"2", "3", 288, 2},
        {nullptr, "1.5", 192, 1.5},
        {"", "2", std::nullopt, 2}, // set but empty: as unset
        {"big", nullptr, 192, 2},   // not a number: the next setting decides
        {"0", nullptr, 192, 2},
        {"-2", nullptr, std::nullopt, 1},
        {"nan", "inf", 192, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::ChooseDisplayScale(c.gdk, c.qt, c.dpi), c.scale)
            << "GDK_SCALE=" << (c.gdk ? c.gdk : "(unset)")
            << " QT_SCALE_FACTOR=" << (c.qt ? c.qt : "(unset)") << " dpi "
            << (c.dpi ? std::to_string(*c.dpi) : "(none)");
    }
}

} // namespace
