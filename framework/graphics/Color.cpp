/*
 * Keeps the colours in use in one process-wide table of atomic words. Setting packs a colour into
 * its entry's word, and getting unpacks it again. A code outside the table reads as opaque black
 * and is ignored when set.
 */
#include "graphics/Color.h"

#include <array>
#include <atomic>

#include "graphics/Palette.h"

namespace os {

namespace {

// Red takes the lowest byte, unlike a CS_RGB32 pixel: (62, 112, 190) with alpha 255 becomes
// 0xFFBE703E. Unpack must mirror this order.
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
        const Palette& light = GetPalette(ColorScheme::Light);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].store(Pack(light[i]), std::memory_order_relaxed);
    }
};

// Built on first use; the language runs the constructor once, so threads racing here all find the
// light scheme filled in.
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
