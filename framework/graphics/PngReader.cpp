#include "graphics/PngReader.h"

#include <png.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "graphics/PixelFormat.h"
#include "storage/MemoryIO.h"
#include "storage/StreamableIO.h"

namespace os {

namespace {

// libpng reports errors by longjmp. Every function below that calls setjmp holds only
// trivially destructible locals, and the state that must survive a jump lives in this plain
// struct, so no C++ object is ever skipped by a jump.
struct PngReadContext {
    StreamableIO* stream = nullptr;
    size_t streamSize = 0; // bytes of the whole file
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// Outside bytes must not reach stderr, so errors are silent and warnings dropped.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Reads exactly `length` bytes. A C++ exception from the stream must not unwind through
// libpng's C frames, so it is caught here and turned into a short read.
bool ReadFully(StreamableIO* stream, uint8_t* data, size_t length) noexcept {
    try {
        while (length > 0) {
            ssize_t got = stream->Read(data, length);
            if (got <= 0 || size_t(got) > length)
                return false;
            data += got;
            length -= size_t(got);
        }
        return true;
    } catch (...) {
        return false;
    }
}

void ReadFromStream(png_structp png, png_bytep data, size_t length) {
    auto* context = static_cast<PngReadContext*>(png_get_io_ptr(png));
    if (!ReadFully(context->stream, data, length))
        png_error(png, "truncated stream");
}

// Asks libpng for 8-bit straight RGBA rows whatever the file holds.
void RequestRgba(png_structp png, png_infop info) {
    int colorType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Only the image header, the palette, transparency and the pixels matter here. libpng would
// allocate (and clear) the full claimed length of a text or profile chunk before reading it,
// so a 50-byte file claiming a 2 GiB comment would cost 2 GiB; skipped chunks are read
// through a small buffer and cost nothing.
void SkipUnusedChunks(png_structp png) {
    static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0pHYs\0"
                                     "sBIT\0bKGD\0hIST\0cHRM\0gAMA\0sRGB\0oFFs\0pCAL\0sCAL";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused, int(sizeof unused / 5));
}

bool ReadHeader(PngReadContext* context) {
    context->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, context, OnPngError, OnPngWarning);
    if (!context->png)
        return false;
    context->info = png_create_info_struct(context->png);
    if (!context->info)
        return false;
    if (setjmp(png_jmpbuf(context->png)))
        return false;
    png_set_read_fn(context->png, context, ReadFromStream);
    png_set_user_limits(context->png, kMaxPngSide, kMaxPngSide);
    png_set_chunk_malloc_max(context->png, 8u << 20);
    SkipUnusedChunks(context->png);
    png_read_info(context->png, context->info);
    context->width = png_get_image_width(context->png, context->info);
    context->height = png_get_image_height(context->png, context->info);
    if (int64_t(context->width) * context->height > kMaxPngPixels)
        return false;
    // Deflate packs at most 1032 bytes into one, and a byte of a 1-bit image holds 8 pixels:
    // a file claiming more pixels than that cannot hold them, so nothing is reserved for it.
    if (uint64_t(context->width) * context->height > uint64_t(context->streamSize) * 8 * 1032)
        return false;
    RequestRgba(context->png, context->info);
    return png_get_bit_depth(context->png, context->info) == 8 &&
           png_get_channels(context->png, context->info) == 4 &&
           png_get_rowbytes(context->png, context->info) == size_t(context->width) * 4;
}

bool ReadPixels(PngReadContext* context, uint8_t* raster, size_t bytesPerRow) {
    context->rows = static_cast<png_bytep*>(std::malloc(context->height * sizeof(png_bytep)));
    if (!context->rows)
        return false;
    for (png_uint_32 y = 0; y < context->height; ++y)
        context->rows[y] = raster + y * bytesPerRow;
    if (setjmp(png_jmpbuf(context->png)))
        return false;
    png_read_image(context->png, context->rows);
    // A stream that stops before the end chunk is not a whole PNG.
    png_read_end(context->png, nullptr);
    return true;
}

void Release(PngReadContext* context) {
    std::free(context->rows);
    context->rows = nullptr;
    if (context->png)
        png_destroy_read_struct(&context->png, context->info ? &context->info : nullptr, nullptr);
}

// Straight R, G, B, A bytes to premultiplied native words, in place.
void ConvertToRgb32(Bitmap* bitmap) {
    uint8_t* raster = bitmap->GetRaster();
    size_t count = size_t(bitmap->GetSize().x) * size_t(bitmap->GetSize().y);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = raster + i * 4;
        pixel::Store(p, pixel::FromStraight(p[0], p[1], p[2], p[3]));
    }
}

// The whole file, so that its size bounds what it can describe; nullopt past kMaxPngFileBytes
// or when the stream fails.
std::optional<std::vector<uint8_t>> ReadWholeStream(StreamableIO* stream) {
    std::vector<uint8_t> bytes;
    try {
        uint8_t block[65536];
        for (;;) {
            ssize_t got = stream->Read(block, sizeof block);
            if (got < 0 || size_t(got) > sizeof block)
                return std::nullopt;
            if (got == 0)
                return bytes;
            if (bytes.size() + size_t(got) > kMaxPngFileBytes)
                return std::nullopt;
            bytes.insert(bytes.end(), block, block + got);
        }
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

std::unique_ptr<Bitmap> DecodePng(StreamableIO* stream, uint32_t flags) {
    if (!stream)
        return nullptr;
    std::optional<std::vector<uint8_t>> file = ReadWholeStream(stream);
    if (!file)
        return nullptr;
    MemoryIO memory(std::move(*file));
    PngReadContext context;
    context.stream = &memory;
    context.streamSize = size_t(memory.GetSize());
    std::unique_ptr<Bitmap> bitmap;
    if (ReadHeader(&context)) {
        try {
            bitmap =
                std::make_unique<Bitmap>(int(context.width), int(context.height), CS_RGB32, flags);
        } catch (const std::bad_alloc&) {
        }
        if (bitmap && ReadPixels(&context, bitmap->GetRaster(), size_t(bitmap->GetBytesPerRow())))
            ConvertToRgb32(bitmap.get());
        else
            bitmap.reset();
    }
    Release(&context);
    return bitmap;
}

} // namespace os
