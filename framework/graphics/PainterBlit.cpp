// Painter::DrawBitmap: blits, scaled blits and blits within the target.
#include <cstring>
#include <memory>

#include "graphics/PainterState.h"
#include "graphics/PixelFormat.h"

namespace os {

using namespace painting;

// Lets cairo stretch `source` over `dest`. Neither may be empty, as their sizes are divided, and
// `source` must lie inside the bitmap.
void Painter::State::BlitWithCairo(const Bitmap& bitmap, const PixelRect& source,
                                   const PixelRect& dest) {
    cairo_surface_t* sourceSurface = SurfaceOver(bitmap);
    // The clip, transform, operator and source set below are undone by the restore; the other
    // drawing code relies on an untransformed context.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.Width(), dest.Height());
    // Narrows the painter's clip to `dest`. Without it, cairo_paint with the SOURCE operator would
    // also clear the pixels around the destination.
    cairo_clip(cr);
    cairo_translate(cr, dest.left, dest.top);
    cairo_scale(cr, double(dest.Width()) / source.Width(), double(dest.Height()) / source.Height());
    // With source columns 10 to 19 and destination columns 100 to 119 the scale is 2: column 10
    // starts at 100 and column 19 covers 118 and 119.
    cairo_set_source_surface(cr, sourceSurface, -source.left, -source.top);
    // The filter belongs to the pattern that the line above created, so it must be set after it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, mode == kModeBlend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(sourceSurface);
}

// DM_OVER and DM_INVERT act per source pixel in ways no cairo operator does.
void Painter::State::BlitByPixel(const Bitmap& bitmap, const PixelRect& source,
                                 const PixelRect& dest) {
    // These writes bypass cairo and its clip, so the clip is applied by hand.
    PixelRect visible = dest & clip;
    if (visible.Empty())
        return;
    // Cairo's pending drawing must reach the raster before it is read or written directly.
    cairo_surface_flush(surface);
    uint8_t* targetRaster = target->GetRaster();
    const uint8_t* sourceRaster = bitmap.GetRaster();
    for (int y = visible.top; y <= visible.bottom; ++y) {
        // Counted from `dest.top`, not from the visible top, so clipping does not shift the
        // picture. Stretching 10 rows to 20, offset 19 gives 19 * 10 / 20 = 9, the last source
        // row. The product is 64-bit because a destination can be far larger than the target.
        int sy = source.top + int(int64_t(y - dest.top) * source.Height() / dest.Height());
        const uint8_t* sourceRow = sourceRaster + size_t(sy) * size_t(bitmap.GetBytesPerRow());
        uint8_t* targetRow = targetRaster + size_t(y) * size_t(target->GetBytesPerRow());
        for (int x = visible.left; x <= visible.right; ++x) {
            int sx = source.left + int(int64_t(x - dest.left) * source.Width() / dest.Width());
            uint32_t s = pixel::Load(sourceRow + sx * 4);
            if (pixel::Alpha(s) == 0)
                continue;
            if (mode == kModeOver) {
                // The whole word is stored, alpha included, so a partly transparent source pixel
                // replaces the target's pixel unmixed.
                pixel::Store(targetRow + x * 4, s);
            } else {
                uint32_t d = pixel::Load(targetRow + x * 4);
                // The source only decides which pixels are inverted: a red of 200 becomes 55
                // whatever the source colour.
                pixel::Store(targetRow + x * 4,
                             pixel::Pack(255, 255 - pixel::Red(d), 255 - pixel::Green(d),
                                         255 - pixel::Blue(d)));
            }
        }
    }
    // Tells cairo that the raster changed behind its back, so later drawing does not use stale
    // pixels.
    cairo_surface_mark_dirty_rectangle(surface, visible.left, visible.top, visible.Width(),
                                       visible.Height());
}

void Painter::DrawBitmap(const Bitmap* bitmap, const Rect& source, const Rect& destination) {
    if (!state->CanDraw() || !bitmap || !bitmap->GetRaster() || bitmap->GetColorSpace() != CS_RGB32)
        return;
    // Compares rasters rather than Bitmap pointers, since shared pixels are what makes an overlap
    // possible.
    const bool withinTarget = bitmap->GetRaster() == state->target->GetRaster();
    // Another bitmap's pixels are its own; the target's are under the window system's.
    PixelRect src = withinTarget ? ToDevice(ToPixels(source), state->scale) : ToPixels(source);
    PixelRect dest = state->Device(destination);
    if (src.Empty() || dest.Empty())
        return;
    PixelRect inside = src & BoundsOf(*bitmap);
    if (inside.Empty())
        return;
    if (src.Width() == dest.Width() && src.Height() == dest.Height()) {
        // A plain blit: drop the part of the source outside the bitmap, and the same part of
        // the destination.
        dest = {dest.left + inside.left - src.left, dest.top + inside.top - src.top,
                dest.right + inside.right - src.right, dest.bottom + inside.bottom - src.bottom};
    }
    src = inside;
    std::unique_ptr<Bitmap> copy;
    if (withinTarget) {
        // Source and destination may overlap (scrolling): blit from a copy.
        copy = std::make_unique<Bitmap>(src.Width(), src.Height());
        // Copied row by row, as the two bitmaps may have different row lengths in bytes.
        for (int y = 0; y < src.Height(); ++y)
            std::memcpy(copy->GetRaster() + size_t(y) * size_t(copy->GetBytesPerRow()),
                        bitmap->GetRaster() +
                            size_t(src.top + y) * size_t(bitmap->GetBytesPerRow()) +
                            size_t(src.left) * 4,
                        size_t(src.Width()) * 4);
        // The copy holds only the source area, so `src` restarts at 0, 0. `copy` lives until the
        // blit is done.
        bitmap = copy.get();
        src = BoundsOf(*copy);
    }
    if (state->mode == kModeOver || state->mode == kModeInvert)
        state->BlitByPixel(*bitmap, src, dest);
    else
        state->BlitWithCairo(*bitmap, src, dest);
}

} // namespace os
