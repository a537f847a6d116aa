// write_png: CS_RGB32 pixels to a straight-alpha RGBA PNG file.
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "graphics/Painter.h"
#include "graphics/PixelFormat.h"

namespace os {

namespace {

// As in the reader: the setjmp frame below holds only trivially destructible state.
struct PngWriteContext {
    const Bitmap* bitmap = nullptr;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Opened and closed by write_png; WriteImage only writes through it.
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // One output row of width * 4 bytes. It comes from malloc and is freed in write_png, because a
    // longjmp would skip a destructor.
    uint8_t* row = nullptr;
};

// libpng requires that its error handler never return, so this jumps back to the setjmp in
// WriteImage.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// `y` counts from the top of the area, not of the bitmap: with `top` 10, row 2 is read from bitmap
// row 12.
void ConvertRow(const PngWriteContext* context, int y, uint8_t* out) {
    const uint8_t* in = context->bitmap->GetRaster() +
                        size_t(context->top + y) * size_t(context->bitmap->GetBytesPerRow()) +
                        size_t(context->left) * 4;
    for (int x = 0; x < context->width; ++x, in += 4, out += 4) {
        uint32_t p = pixel::Load(in);
        uint8_t a = pixel::Alpha(p);
        out[0] = pixel::Unpremultiply(pixel::Red(p), a);
        out[1] = pixel::Unpremultiply(pixel::Green(p), a);
        out[2] = pixel::Unpremultiply(pixel::Blue(p), a);
        out[3] = a;
    }
}

// Frees nothing on any return: whatever was created stays in `context` for write_png to release.
bool WriteImage(PngWriteContext* context) {
    context->png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!context->png)
        return false;
    context->info = png_create_info_struct(context->png);
    context->row = static_cast<uint8_t*>(std::malloc(size_t(context->width) * 4));
    if (!context->info || !context->row)
        return false;
    // An error in a libpng call below returns here with a non-zero value, so those calls must come
    // after this line.
    if (setjmp(png_jmpbuf(context->png)))
        return false;
    png_init_io(context->png, context->file);
    png_set_IHDR(context->png, context->info, png_uint_32(context->width),
                 png_uint_32(context->height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(context->png, context->info);
    for (int y = 0; y < context->height; ++y) {
        ConvertRow(context, y, context->row);
        png_write_row(context->png, context->row);
    }
    png_write_end(context->png, nullptr);
    return true;
}

} // namespace

status_t write_png(const Bitmap& bitmap, const String& path, const Rect& area) {
    if (bitmap.GetColorSpace() != CS_RGB32 || !bitmap.GetRaster())
        return -EINVAL;
    IPoint size = bitmap.GetSize();
    // Edges are inclusive: a bitmap 100 pixels wide has `right` 99. An invalid `area` keeps these
    // values and so writes the whole bitmap.
    int left = 0, top = 0, right = size.x - 1, bottom = size.y - 1;
    if (area.IsValid()) {
        left = std::max(left, int(std::floor(std::max(area.left, -1.0f))));
        top = std::max(top, int(std::floor(std::max(area.top, -1.0f))));
        // On that bitmap a right edge of 250 is capped to 100, then to 99.
        right = std::min(right, int(std::floor(std::min(area.right, float(size.x)))));
        bottom = std::min(bottom, int(std::floor(std::min(area.bottom, float(size.y)))));
    }
    // An area wholly outside the bitmap ends here, before fopen would truncate an existing file.
    if (left > right || top > bottom)
        return -EINVAL;

    PngWriteContext context;
    context.bitmap = &bitmap;
    context.left = left;
    context.top = top;
    context.width = right - left + 1;
    context.height = bottom - top + 1;
    context.file = std::fopen(path.c_str(), "wbe");
    if (!context.file)
        return -errno;
    bool written = WriteImage(&context);
    if (context.png)
        png_destroy_write_struct(&context.png, context.info ? &context.info : nullptr);
    std::free(context.row);
    int error = 0;
    // stdio buffers output, so a full disk may show only at this flush.
    if (std::fflush(context.file) != 0 || std::ferror(context.file))
        error = errno ? errno : EIO;
    // Closes the file even after an error, but the first error is the one reported.
    if (std::fclose(context.file) != 0 && error == 0)
        error = errno;
    // libpng can fail with the stream intact, for instance when out of memory.
    if (!written && error == 0)
        error = EIO;
    if (error != 0) {
        unlink(path.c_str()); // a half-written picture is worse than none
        return -error;
    }
    return OK;
}

} // namespace os
