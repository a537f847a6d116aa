#include "graphics/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/PixelFormat.h"
#include "graphics/TextEngine.h"

namespace os {

namespace {

// The values of os::drawing_mode; that enum belongs to the gui layer above this one.
constexpr int kModeCopy = 0;
constexpr int kModeOver = 1;
constexpr int kModeInvert = 2;
constexpr int kModeBlend = 4;

// An inclusive rectangle of whole pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool Empty() const { return left > right || top > bottom; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
    PixelRect operator&(const PixelRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
};

// The pixel that holds a coordinate; limited so that far-away or empty rectangles (whose
// sides are near a million) never overflow.
int ToPixel(double v) {
    constexpr double kLimit = 1 << 28;
    if (!(v > -kLimit))
        return -int(kLimit);
    return int(std::floor(std::min(v, kLimit)));
}

PixelRect ToPixels(const Rect& r, const Point& offset = Point()) {
    if (!r.IsValid())
        return {};
    return {ToPixel(double(r.left) + offset.x), ToPixel(double(r.top) + offset.y),
            ToPixel(double(r.right) + offset.x), ToPixel(double(r.bottom) + offset.y)};
}

PixelRect BoundsOf(const Bitmap& bitmap) {
    return {0, 0, bitmap.GetSize().x - 1, bitmap.GetSize().y - 1};
}

void SetColour(cairo_t* cr, const Color32_s& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// Sets cairo's operator and source for drawing `colour` in `mode`; false when the mode makes
// the drawing invisible.
bool PrepareSolid(cairo_t* cr, int mode, const Color32_s& colour) {
    switch (mode) {
    case kModeInvert:
        // White differenced with an opaque pixel is its inverse.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        return true;
    case kModeBlend:
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetColour(cr, colour);
        return colour.alpha != 0;
    case kModeOver:
        if (colour.alpha == 0)
            return false;
        [[fallthrough]];
    default:
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        SetColour(cr, colour);
        return true;
    }
}

cairo_surface_t* SurfaceOver(const Bitmap& bitmap) {
    // Cairo only reads a source surface, so the const_cast never leads to a write.
    auto* data = const_cast<uint8_t*>(bitmap.GetRaster());
    return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bitmap.GetSize().x,
                                               bitmap.GetSize().y, bitmap.GetBytesPerRow());
}

} // namespace

struct Painter::State {
    Bitmap* target = nullptr;           // observer
    cairo_surface_t* surface = nullptr; // owned; over the target's raster
    cairo_t* cr = nullptr;              // owned
    Point origin;
    PixelRect clip; // within the target; empty: nothing is drawn
    int mode = kModeCopy;

    bool CanDraw() const { return cr && !clip.Empty(); }
    void FillPixels(const PixelRect& rect, const Color32_s& colour);
    void BlitWithCairo(const Bitmap& bitmap, const PixelRect& source, const PixelRect& dest);
    void BlitByPixel(const Bitmap& bitmap, const PixelRect& source, const PixelRect& dest);
};

void Painter::State::FillPixels(const PixelRect& rect, const Color32_s& colour) {
    PixelRect visible = rect & clip;
    if (visible.Empty() || !PrepareSolid(cr, mode, colour))
        return;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    cairo_rectangle(cr, visible.left, visible.top, visible.Width(), visible.Height());
    cairo_fill(cr);
}

void Painter::State::BlitWithCairo(const Bitmap& bitmap, const PixelRect& source,
                                   const PixelRect& dest) {
    cairo_surface_t* sourceSurface = SurfaceOver(bitmap);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.Width(), dest.Height());
    cairo_clip(cr);
    cairo_translate(cr, dest.left, dest.top);
    cairo_scale(cr, double(dest.Width()) / source.Width(), double(dest.Height()) / source.Height());
    cairo_set_source_surface(cr, sourceSurface, -source.left, -source.top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, mode == kModeBlend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(sourceSurface);
}

// DM_OVER and DM_INVERT act per source pixel in ways no cairo operator does.
void Painter::State::BlitByPixel(const Bitmap& bitmap, const PixelRect& source,
                                 const PixelRect& dest) {
    PixelRect visible = dest & clip;
    if (visible.Empty())
        return;
    cairo_surface_flush(surface);
    uint8_t* targetRaster = target->GetRaster();
    const uint8_t* sourceRaster = bitmap.GetRaster();
    for (int y = visible.top; y <= visible.bottom; ++y) {
        int sy = source.top + int(int64_t(y - dest.top) * source.Height() / dest.Height());
        const uint8_t* sourceRow = sourceRaster + size_t(sy) * size_t(bitmap.GetBytesPerRow());
        uint8_t* targetRow = targetRaster + size_t(y) * size_t(target->GetBytesPerRow());
        for (int x = visible.left; x <= visible.right; ++x) {
            int sx = source.left + int(int64_t(x - dest.left) * source.Width() / dest.Width());
            uint32_t s = pixel::Load(sourceRow + sx * 4);
            if (pixel::Alpha(s) == 0)
                continue;
            if (mode == kModeOver) {
                pixel::Store(targetRow + x * 4, s);
            } else {
                uint32_t d = pixel::Load(targetRow + x * 4);
                pixel::Store(targetRow + x * 4,
                             pixel::Pack(255, 255 - pixel::Red(d), 255 - pixel::Green(d),
                                         255 - pixel::Blue(d)));
            }
        }
    }
    cairo_surface_mark_dirty_rectangle(surface, visible.left, visible.top, visible.Width(),
                                       visible.Height());
}

Painter::Painter(Bitmap* target) : state(std::make_unique<State>()) {
    state->target = target;
    if (!target || !target->GetRaster() || target->GetColorSpace() != CS_RGB32)
        return;
    state->surface = SurfaceOver(*target);
    if (cairo_surface_status(state->surface) != CAIRO_STATUS_SUCCESS)
        return;
    state->cr = cairo_create(state->surface);
    state->clip = BoundsOf(*target);
}

Painter::~Painter() {
    if (state->cr)
        cairo_destroy(state->cr);
    if (state->surface)
        cairo_surface_destroy(state->surface);
}

void Painter::SetOrigin(const Point& origin) {
    state->origin = origin;
}

Point Painter::GetOrigin() const {
    return state->origin;
}

void Painter::SetClip(const Rect& clip) {
    if (!state->cr)
        return;
    PixelRect pixels = ToPixels(clip) & BoundsOf(*state->target);
    if (pixels.Empty() && state->clip.Empty())
        return;
    // Views set the clip before every drawing call, mostly to the one it already has.
    if (pixels == state->clip)
        return;
    state->clip = pixels;
    cairo_reset_clip(state->cr);
    if (state->clip.Empty())
        return;
    cairo_new_path(state->cr);
    cairo_rectangle(state->cr, state->clip.left, state->clip.top, state->clip.Width(),
                    state->clip.Height());
    cairo_clip(state->cr);
}

Rect Painter::GetClip() const {
    const PixelRect& c = state->clip;
    if (c.Empty())
        return Rect();
    return Rect(float(c.left), float(c.top), float(c.right), float(c.bottom));
}

void Painter::SetMode(int drawingMode) {
    state->mode = drawingMode;
}

int Painter::GetMode() const {
    return state->mode;
}

void Painter::DrawLine(const Point& from, const Point& to, const Color32_s& colour) {
    if (!state->CanDraw())
        return;
    Point a = from + state->origin;
    Point b = to + state->origin;
    int ax = ToPixel(a.x), ay = ToPixel(a.y), bx = ToPixel(b.x), by = ToPixel(b.y);
    if (ay == by || ax == bx) {
        state->FillPixels({std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)},
                          colour);
        return;
    }
    cairo_t* cr = state->cr;
    if (!PrepareSolid(cr, state->mode, colour))
        return;
    // Through the pixel centres, with square caps so that both end pixels are covered.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_new_path(cr);
    cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
    cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
    cairo_stroke(cr);
}

void Painter::FillRect(const Rect& rect, const Color32_s& colour) {
    if (state->CanDraw())
        state->FillPixels(ToPixels(rect, state->origin), colour);
}

void Painter::StrokeRect(const Rect& rect, const Color32_s& colour) {
    if (!state->CanDraw())
        return;
    PixelRect r = ToPixels(rect, state->origin);
    if (r.Width() <= 2 || r.Height() <= 2) {
        state->FillPixels(r, colour); // every pixel is an edge
        return;
    }
    if ((r & state->clip).Empty() || !PrepareSolid(state->cr, state->mode, colour))
        return;
    // One path of four edges that do not overlap, filled once, so that no corner is drawn
    // twice (which DM_BLEND and DM_INVERT would show).
    cairo_t* cr = state->cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.left, r.top, r.Width(), 1);
    cairo_rectangle(cr, r.left, r.bottom, r.Width(), 1);
    cairo_rectangle(cr, r.left, r.top + 1, 1, r.Height() - 2);
    cairo_rectangle(cr, r.right, r.top + 1, 1, r.Height() - 2);
    cairo_fill(cr);
}

void Painter::DrawBitmap(const Bitmap* bitmap, const Rect& source, const Rect& destination) {
    if (!state->CanDraw() || !bitmap || !bitmap->GetRaster() || bitmap->GetColorSpace() != CS_RGB32)
        return;
    PixelRect src = ToPixels(source);
    PixelRect dest = ToPixels(destination, state->origin);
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
    if (bitmap->GetRaster() == state->target->GetRaster()) {
        // Source and destination may overlap (scrolling): blit from a copy.
        Bitmap copy(src.Width(), src.Height());
        for (int y = 0; y < src.Height(); ++y)
            std::memcpy(copy.GetRaster() + size_t(y) * size_t(copy.GetBytesPerRow()),
                        bitmap->GetRaster() +
                            size_t(src.top + y) * size_t(bitmap->GetBytesPerRow()) +
                            size_t(src.left) * 4,
                        size_t(src.Width()) * 4);
        Point offset = state->origin;
        state->origin = Point();
        DrawBitmap(&copy, Rect(0, 0, float(src.Width() - 1), float(src.Height() - 1)),
                   Rect(float(dest.left), float(dest.top), float(dest.right), float(dest.bottom)));
        state->origin = offset;
        return;
    }
    if (state->mode == kModeOver || state->mode == kModeInvert)
        state->BlitByPixel(*bitmap, src, dest);
    else
        state->BlitWithCairo(*bitmap, src, dest);
}

void Painter::DrawString(const Point& baseline, const String& text, const Color32_s& colour,
                         float size, bool bold) {
    if (!state->CanDraw() || text.empty())
        return;
    cairo_t* cr = state->cr;
    if (state->mode == kModeInvert) {
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
    } else {
        if (colour.alpha == 0)
            return;
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetColour(cr, colour);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    Point at = baseline + state->origin;
    TextEngine::Get().Draw(cr, at.x, at.y, text.str(), size, bold);
}

float Painter::StringWidth(const String& text, float size, bool bold) {
    if (text.empty())
        return 0.0f;
    return TextEngine::Get().Width(text.str(), size, bold);
}

void Painter::FontMetrics(float size, bool bold, float* ascent, float* descent, float* gap) {
    TextEngine::Metrics metrics = TextEngine::Get().GetMetrics(size, bold);
    if (ascent)
        *ascent = metrics.ascent;
    if (descent)
        *descent = metrics.descent;
    if (gap)
        *gap = metrics.gap;
}

} // namespace os
