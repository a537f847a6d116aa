// Conversions between straight RGBA bytes and the native premultiplied CS_RGB32 word.
// Internal to the graphics library.
#pragma once

#include <cstdint>
#include <cstring>

namespace os::pixel {

// c * a / 255, rounded to nearest.
constexpr uint8_t MulDiv255(uint32_t c, uint32_t a) {
    uint32_t t = c * a + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

constexpr uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

constexpr uint8_t Alpha(uint32_t p) {
    return uint8_t(p >> 24);
}
constexpr uint8_t Red(uint32_t p) {
    return uint8_t(p >> 16);
}
constexpr uint8_t Green(uint32_t p) {
    return uint8_t(p >> 8);
}
constexpr uint8_t Blue(uint32_t p) {
    return uint8_t(p);
}

constexpr uint32_t FromStraight(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return Pack(a, MulDiv255(r, a), MulDiv255(g, a), MulDiv255(b, a));
}

// Undoes premultiplication; a channel above its alpha (not a valid premultiplied pixel) is
// limited to 255 rather than wrapped.
constexpr uint8_t Unpremultiply(uint32_t c, uint32_t a) {
    if (a == 0)
        return 0;
    uint32_t v = (c * 255 + a / 2) / a;
    return uint8_t(v > 255 ? 255 : v);
}

inline uint32_t Load(const uint8_t* at) {
    uint32_t p;
    std::memcpy(&p, at, 4);
    return p;
}

inline void Store(uint8_t* at, uint32_t p) {
    std::memcpy(at, &p, 4);
}

} // namespace os::pixel
