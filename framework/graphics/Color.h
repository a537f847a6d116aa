// Colours: four 8-bit channels, red, green, blue, alpha, and the colour scheme in use (its
// entries start as the light scheme of graphics/Palette.h).
#pragma once

#include <cstdint>

namespace os {

struct Color32_s {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    constexpr Color32_s() = default;
    // Each channel keeps the low 8 bits of its integer.
    constexpr Color32_s(int r, int g, int b, int a = 255)
        : red(uint8_t(r)), green(uint8_t(g)), blue(uint8_t(b)), alpha(uint8_t(a)) {}
    friend constexpr bool operator==(const Color32_s&, const Color32_s&) = default;
};

// Entries of the desktop's colour scheme.
enum default_color_t {
    COL_NORMAL = 0,            // window and control background
    COL_SHINE = 1,             // the lit edge of raised controls
    COL_SHADOW = 2,            // the dark edge of raised controls
    COL_SEL_WND_BORDER = 3,    // border of the focused window
    COL_NORMAL_WND_BORDER = 4, // border of other windows
    COL_MENU_TEXT = 5,
    COL_SEL_MENU_TEXT = 6,
    COL_MENU_BACKGROUND = 7,
    COL_SEL_MENU_BACKGROUND = 8,
    COL_SCROLLBAR_BG = 9,
    COL_SCROLLBAR_KNOB = 10,
    COL_LISTVIEW_TAB = 11,
    COL_LISTVIEW_TAB_TEXT = 12,
    COL_FOCUS = 13,           // the keyboard focus mark
    COL_TEXT = 14,            // ordinary text
    COL_TEXT_BACKGROUND = 15, // text field and list background
    COL_SELECTION = 16,       // selected rows and text
    COL_COUNT
};

Color32_s get_default_color(default_color_t which);
void set_default_color(default_color_t which, const Color32_s& colour); // tests, themes

} // namespace os
