#include "graphics/Color.h"

#include <array>
#include <atomic>

namespace os {

namespace {

// A calm light theme. Shine, shadow and the plain window border (1, 2, 4) also make the dock
// icon's backdrop, a band from silver-blue at the top to slate at the bottom, so they are
// chosen as a family of cool greys rather than pure neutrals.
constexpr std::array<Color32_s, COL_COUNT> defaultScheme = {{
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

constexpr uint32_t Pack(const Color32_s& c) {
    return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 |
           uint32_t(c.alpha) << 24;
}

constexpr Color32_s Unpack(uint32_t v) {
    return Color32_s(int(v & 0xff), int(v >> 8 & 0xff), int(v >> 16 & 0xff), int(v >> 24));
}

// One word per entry, so readers on any window thread never see a half-written colour and
// never wait for a lock.
struct Scheme {
    std::array<std::atomic<uint32_t>, COL_COUNT> entries;
    Scheme() {
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].store(Pack(defaultScheme[i]), std::memory_order_relaxed);
    }
};

Scheme& CurrentScheme() {
    static Scheme scheme;
    return scheme;
}

bool IsEntry(default_color_t which) {
    return which >= 0 && which < COL_COUNT;
}

} // namespace

Color32_s get_default_color(default_color_t which) {
    if (!IsEntry(which))
        return Color32_s();
    return Unpack(CurrentScheme().entries[which].load(std::memory_order_relaxed));
}

void set_default_color(default_color_t which, const Color32_s& colour) {
    if (IsEntry(which))
        CurrentScheme().entries[which].store(Pack(colour), std::memory_order_relaxed);
}

} // namespace os
