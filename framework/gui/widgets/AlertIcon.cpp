/*
 * Draws the information sign by testing 16 sample points in every pixel against simple shapes.
 * Each sample inside the disc counts as rim, letter or body; the counts set the mix of colours,
 * and the share of samples inside the disc sets the alpha.
 */
#include "gui/widgets/AlertIcon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace os {

namespace {

constexpr int SIZE = 32;
constexpr int SAMPLES = 4; // per axis, for smooth edges

// Compares squared distances, which avoids a square root; points on the edge count as inside.
bool InDisc(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The white "i": a dot and a stem with rounded ends.
bool InLetter(float x, float y) {
    if (InDisc(x, y, 16, 9.5f, 2.6f))
        return true;
    const float stemLeft = 13.8f, stemRight = 18.2f, stemTop = 14, stemBottom = 25;
    // The stem is a plain rectangle, 4.4 wide and 11 high, in the icon's pixel coordinates.
    if (x >= stemLeft && x <= stemRight && y >= stemTop && y <= stemBottom)
        return true;
    // A foot under the stem so the letter stands.
    return x >= 12 && x <= 20 && y >= 23.5f && y <= 25.5f;
}

// Expects alpha from 0 to 1 and channels from 0 to 255; larger values would spill into the
// neighbouring bits. Alpha 0.5 with a channel of 200 stores 128 and 100.
uint32_t Premultiplied(float alpha, int r, int g, int b) {
    const auto a = uint32_t(std::lround(alpha * 255));
    auto scale = [alpha](int channel) { return uint32_t(std::lround(channel * alpha)); };
    return (a << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

} // namespace

std::unique_ptr<Bitmap> MakeInfoIcon() {
    auto icon = std::make_unique<Bitmap>(SIZE, SIZE, CS_RGB32);
    uint8_t* raster = icon->LockRaster();
    for (int py = 0; py < SIZE; ++py) {
        // The row length is in bytes, so the offset is added before the cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(raster + size_t(py) * icon->GetBytesPerRow());
        for (int px = 0; px < SIZE; ++px) {
            int disc = 0, rim = 0, letter = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid: 0.125, 0.375, 0.625 and 0.875
                    // within the pixel.
                    const float x = float(px) + (float(sx) + 0.5f) / SAMPLES;
                    const float y = float(py) + (float(sy) + 0.5f) / SAMPLES;
                    if (!InDisc(x, y, 16, 16, 15.5f))
                        continue;
                    ++disc;
                    if (!InDisc(x, y, 16, 16, 14.3f))
                        ++rim;
                    else if (InLetter(x, y))
                        ++letter;
                }
            }
            const float total = SAMPLES * SAMPLES;
            const float coverage = float(disc) / total;
            // Also keeps the divisions by disc below from dividing by zero.
            if (coverage == 0) {
                row[px] = 0;
                continue;
            }
            // Blend the rim, the body (lighter at the top) and the letter by their share.
            const float shade = float(py) / SIZE;
            const float body = float(disc - rim - letter) / float(disc);
            const float edge = float(rim) / float(disc);
            const float white = float(letter) / float(disc);
            // The three shares add up to 1, so the result stays within the range of the colours.
            // Halfway down, at row 16, the body's red is 92 + (38 - 92) * 0.5 = 65.
            auto mix = [&](int rimC, int topC, int bottomC) {
                const float bodyC = float(topC) + (float(bottomC - topC)) * shade;
                return int(std::lround(edge * float(rimC) + body * bodyC + white * 255));
            };
            row[px] =
                Premultiplied(coverage, mix(24, 92, 38), mix(60, 150, 92), mix(140, 232, 190));
        }
    }
    icon->UnlockRaster();
    return icon;
}

} // namespace os
