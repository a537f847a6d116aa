// Test helpers: byte streams with chosen behaviour, PNG files written with libpng in any
// colour type, and pixel access to CS_RGB32 bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "storage/StreamableIO.h"

namespace graphics_test {

// Reads from a byte vector at most `chunk` bytes per call; with `throwAt` set, a read that
// reaches that offset throws instead.
class ByteStream : public os::StreamableIO {
public:
    explicit ByteStream(std::vector<uint8_t> bytes, size_t chunk = SIZE_MAX,
                        size_t throwAt = SIZE_MAX)
        : bytes(std::move(bytes)), chunk(chunk), throwAt(throwAt) {}
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void*, size_t) override { return -1; }
    size_t Position() const { return position; }

private:
    std::vector<uint8_t> bytes;
    size_t chunk;
    size_t throwAt;
    size_t position = 0;
};

struct PngRecipe {
    int width = 1;
    int height = 1;
    int colorType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> palette;      // R, G, B triples, for palette images
    std::vector<uint8_t> transparency; // tRNS bytes: palette alphas, or a 16-bit grey/RGB key
    std::vector<uint8_t> samples;      // packed rows as libpng takes them
};

// Empty if libpng refuses the description.
std::vector<uint8_t> EncodePng(const PngRecipe& recipe);
std::vector<uint8_t> ReadFile(const std::string& path);

// A PNG that stops after a well-formed header chunk of the given size.
std::vector<uint8_t> HeaderOnlyPng(uint32_t width, uint32_t height);

// Pixel (x, y) of a CS_RGB32 bitmap as A, R, G, B.
struct Argb {
    int a, r, g, b;
    friend bool operator==(const Argb&, const Argb&) = default;
};
Argb PixelAt(const os::Bitmap& bitmap, int x, int y);
void SetPixel(os::Bitmap& bitmap, int x, int y, Argb value);
std::ostream& operator<<(std::ostream& out, const Argb& p);

} // namespace graphics_test
