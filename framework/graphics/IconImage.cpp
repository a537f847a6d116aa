/*
 * Turns an icon file into a square drawable bitmap, picking the SVG or the PNG route by the file
 * name's suffix. Both routes create a transparent image and draw into it through one shared cairo
 * helper; failures come back as null.
 */
#include "graphics/IconImage.h"

#include <fcntl.h>
#include <librsvg/rsvg.h>

#include <algorithm>

#include "graphics/PainterState.h"
#include "graphics/PngReader.h"
#include "storage/File.h"

namespace os {

namespace {

constexpr int MAX_ICON_SIZE = 1024;

// Only the text's side is lowered, so `suffix` must be lower case: ".SVG" matches ".svg". The size
// test keeps the backward comparison inside the text.
bool EndsWith(const std::string& text, const char* suffix) {
    std::string tail = suffix;
    return text.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), text.rbegin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// Draws into the whole of `image` through cairo; `draw` gets a context already cleared.
template <typename Draw> bool PaintInto(BitmapImage& image, Draw draw) {
    cairo_surface_t* surface = painting::SurfaceOver(*image.GetBitmap());
    cairo_t* cr = cairo_create(surface);
    bool drawn = draw(cr);
    cairo_destroy(cr);
    // Finishes pending drawing in the pixels before the surface goes and the image is told of the
    // change.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    image.BitmapChanged();
    return drawn;
}

std::unique_ptr<BitmapImage> ScaledPng(const String& path, int size) {
    std::unique_ptr<Bitmap> decoded;
    try {
        File file(path, O_RDONLY);
        decoded = DecodePng(&file, 0);
    } catch (const FileError&) {
        return nullptr;
    }
    // An empty picture would make the scale below divide by zero.
    if (!decoded || decoded->GetSize().x <= 0 || decoded->GetSize().y <= 0)
        return nullptr;
    auto image = std::make_unique<BitmapImage>(IPoint(size, size), BITMAP_DRAWABLE);
    const IPoint from = decoded->GetSize();
    PaintInto(*image, [&](cairo_t* cr) {
        // The smaller ratio makes the whole picture fit: 200x100 into 50 gives min(0.25, 0.5) =
        // 0.25, drawn 50x25 and moved down 12.5.
        double scale = std::min(double(size) / from.x, double(size) / from.y);
        // Translated before scaling, so the offsets count in target pixels.
        cairo_translate(cr, (size - from.x * scale) / 2, (size - from.y * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_surface_t* source = painting::SurfaceOver(*decoded);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        // Drops only this reference; the context's source pattern holds its own until it is
        // replaced or destroyed.
        cairo_surface_destroy(source);
        return true;
    });
    return image;
}

std::unique_ptr<BitmapImage> RenderedSvg(const String& path, int size) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle) {
        g_clear_error(&error);
        return nullptr;
    }
    auto image = std::make_unique<BitmapImage>(IPoint(size, size), BITMAP_DRAWABLE);
    bool drawn = PaintInto(*image, [&](cairo_t* cr) {
        RsvgRectangle viewport{0, 0, double(size), double(size)};
        bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
        g_clear_error(&error);
        return ok;
    });
    g_object_unref(handle);
    // A rendering that failed part way is discarded, not returned half drawn.
    return drawn ? std::move(image) : nullptr;
}

} // namespace

std::unique_ptr<BitmapImage> LoadIconImage(const String& path, int size) {
    if (size < 1 || size > MAX_ICON_SIZE)
        return nullptr;
    if (EndsWith(path.str(), ".svg") || EndsWith(path.str(), ".svgz"))
        return RenderedSvg(path, size);
    return ScaledPng(path, size);
}

} // namespace os
