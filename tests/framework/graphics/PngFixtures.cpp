/*
 * Supplies image tests with PNG bytes, a stream that hands bytes out in pieces or fails midway,
 * and access to single 32-bit pixels. EncodePng lets libpng write through Append into a vector,
 * while HeaderOnlyPng builds its bytes by hand with AppendChunk. PixelAt and SetPixel share one
 * packing, alpha in the top byte, then red, green and blue, so what one writes the other reads
 * back.
 */
#include "PngFixtures.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>

namespace graphics_test {

// Gives the smallest of the request, the chunk limit and what is left. Ten bytes with a chunk of 4
// arrive as 4, 4 and 2, then 0 marks the end.
ssize_t ByteStream::Read(void* buffer, size_t size) {
    size_t count = std::min({size, chunk, bytes.size() - position});
    // Thrown before anything is copied or the position moves. With throwAt 8 and chunks of 4, the
    // first read succeeds and the second, which would end at 8, throws with the position still 4.
    if (throwAt != SIZE_MAX && position + count >= throwAt)
        throw std::runtime_error("stream failed");
    if (count > 0)
        std::memcpy(buffer, bytes.data() + position, count);
    position += count;
    return ssize_t(count);
}

namespace {

void Append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Writes the data length, the four type characters, the data and a checksum, with both numbers
// big-endian. The length counts the data alone, but the checksum covers type and data, hence
// crcStart is taken after the length.
void AppendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    auto put32 = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    };
    put32(uint32_t(data.size()));
    size_t crcStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(uint32_t(crc32(0, out.data() + crcStart, uInt(out.size() - crcStart))));
}

} // namespace

std::vector<uint8_t> EncodePng(const PngRecipe& recipe) {
    // Everything with a destructor exists before setjmp, so an error jump skips none of it.
    std::vector<uint8_t> out;
    std::vector<png_color> colours;
    // Takes whole triples only: 7 palette bytes give two colours and the last byte is ignored.
    for (size_t i = 0; i + 2 < recipe.palette.size(); i += 3)
        colours.push_back({recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
    std::vector<png_bytep> rows(size_t(recipe.height));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a libpng error jumps back here with another value, and the caller
    // gets an empty vector instead of a partial file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colorType,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
    png_color_16 key{};
    if (!recipe.transparency.empty()) {
        if (recipe.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, recipe.transparency.data(), int(recipe.transparency.size()),
                         nullptr);
        } else {
            // Joins two bytes, high one first: 1 and 2 give 258. Grey and red share the value
            // because libpng reads the field that fits the colour type; a two-byte key leaves
            // green and blue at 0.
            key.gray = key.red = uint16_t(recipe.transparency[0] << 8 | recipe.transparency[1]);
            if (recipe.transparency.size() >= 6) {
                key.green = uint16_t(recipe.transparency[2] << 8 | recipe.transparency[3]);
                key.blue = uint16_t(recipe.transparency[4] << 8 | recipe.transparency[5]);
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    // The rows point straight into the samples, which must hold height times rowBytes bytes
    // without padding between rows.
    for (int y = 0; y < recipe.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(recipe.samples.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> HeaderOnlyPng(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(v >> shift));
    // These five bytes follow the eight of width and height, making the 13 that a PNG header chunk
    // holds.
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, not interlaced
    AppendChunk(out, "IHDR", header);
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Rows are found through the bitmap's own stride, and memcpy avoids an unaligned 32-bit read. The
// caller keeps x and y inside the bitmap.
Argb PixelAt(const os::Bitmap& bitmap, int x, int y) {
    uint32_t p;
    std::memcpy(&p, bitmap.GetRaster() + y * bitmap.GetBytesPerRow() + x * 4, 4);
    return {int(p >> 24), int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
}

// Channels must lie in 0 to 255, or their bits spill into the neighbouring channel. {255, 1, 2, 3}
// is stored as 0xff010203.
void SetPixel(os::Bitmap& bitmap, int x, int y, Argb v) {
    uint32_t p = uint32_t(v.a) << 24 | uint32_t(v.r) << 16 | uint32_t(v.g) << 8 | uint32_t(v.b);
    std::memcpy(bitmap.GetRaster() + y * bitmap.GetBytesPerRow() + x * 4, &p, 4);
}

std::ostream& operator<<(std::ostream& out, const Argb& p) {
    return out << "argb(" << p.a << ", " << p.r << ", " << p.g << ", " << p.b << ")";
}

} // namespace graphics_test
