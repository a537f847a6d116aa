#include "graphics/Palette.h"

#include <atomic>
#include <cmath>

namespace os {

namespace {

// A calm light theme. Shine, shadow and the plain window border (1, 2, 4) also make the dock
// icon's backdrop, a band from silver-blue at the top to slate at the bottom, so they are
// chosen as a family of cool greys rather than pure neutrals.
constexpr Palette LIGHT = {{
    {218, 219, 223}, // COL_NORMAL
    {255, 255, 255}, // COL_SHINE
    {110, 118, 132}, // COL_SHADOW
    {62, 112, 190},  // COL_SEL_WND_BORDER
    {150, 160, 178}, // COL_NORMAL_WND_BORDER
    {24, 24, 28},    // COL_MENU_TEXT
    {255, 255, 255}, // COL_SEL_MENU_TEXT
    {242, 242, 244}, // COL_MENU_BACKGROUND
    {62, 112, 190},  // COL_SEL_MENU_BACKGROUND
    {204, 205, 210}, // COL_SCROLLBAR_BG
    {158, 163, 173}, // COL_SCROLLBAR_KNOB
    {228, 228, 232}, // COL_LISTVIEW_TAB
    {32, 32, 36},    // COL_LISTVIEW_TAB_TEXT
    {30, 110, 230},  // COL_FOCUS
    {20, 20, 24},    // COL_TEXT
    {255, 255, 255}, // COL_TEXT_BACKGROUND
    {74, 128, 208},  // COL_SELECTION
}};

// The same family on dark cool greys. Shine and shadow stay far enough apart (more than 30
// per channel around the border) that the dock band still steps down on each of its rows;
// the selection blues are deeper than the light ones so that white text keeps its contrast.
constexpr Palette DARK = {{
    {46, 48, 54},    // COL_NORMAL
    {92, 97, 108},   // COL_SHINE
    {20, 21, 25},    // COL_SHADOW
    {90, 140, 220},  // COL_SEL_WND_BORDER
    {70, 76, 88},    // COL_NORMAL_WND_BORDER
    {232, 232, 236}, // COL_MENU_TEXT
    {255, 255, 255}, // COL_SEL_MENU_TEXT
    {38, 40, 45},    // COL_MENU_BACKGROUND
    {45, 92, 170},   // COL_SEL_MENU_BACKGROUND
    {34, 36, 41},    // COL_SCROLLBAR_BG
    {88, 93, 104},   // COL_SCROLLBAR_KNOB
    {56, 59, 66},    // COL_LISTVIEW_TAB
    {225, 226, 230}, // COL_LISTVIEW_TAB_TEXT
    {110, 160, 245}, // COL_FOCUS
    {230, 231, 235}, // COL_TEXT
    {28, 29, 33},    // COL_TEXT_BACKGROUND
    {45, 92, 170},   // COL_SELECTION
}};

constexpr TextOnBackground TEXT_PAIRS[] = {
    {COL_TEXT, COL_TEXT_BACKGROUND},              // text fields, list rows
    {COL_TEXT, COL_NORMAL},                       // labels, alerts, buttons
    {COL_TEXT, COL_SELECTION},                    // selected text in a focused field
    {COL_TEXT, COL_SHINE},                        // selected text in another field
    {COL_MENU_TEXT, COL_MENU_BACKGROUND},         // menu items
    {COL_SEL_MENU_TEXT, COL_SEL_MENU_BACKGROUND}, // the highlighted menu item
    {COL_SEL_MENU_TEXT, COL_SELECTION},           // selected list rows
    {COL_LISTVIEW_TAB_TEXT, COL_LISTVIEW_TAB},    // list column headers
};

std::atomic<ColorScheme> current = ColorScheme::Light;

// The relative luminance of WCAG 2: linear-light channels weighted by the eye's response.
double Luminance(const Color32_s& c) {
    auto linear = [](uint8_t channel) {
        double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

} // namespace

const Palette& GetPalette(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? DARK : LIGHT;
}

void SetColorScheme(ColorScheme scheme) {
    const Palette& palette = GetPalette(scheme);
    for (size_t i = 0; i < palette.size(); ++i)
        set_default_color(default_color_t(i), palette[i]);
    current.store(scheme);
}

ColorScheme GetColorScheme() {
    return current.load();
}

std::span<const TextOnBackground> GetTextPairs() {
    return TEXT_PAIRS;
}

double ContrastRatio(const Color32_s& a, const Color32_s& b) {
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb)
        std::swap(la, lb);
    // The 0.05 stands for the flare of a real screen, which no black escapes.
    return (la + 0.05) / (lb + 0.05);
}

} // namespace os
