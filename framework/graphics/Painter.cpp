/*
 * Shapes and text are drawn through a cairo context laid directly over the target bitmap's raster.
 * A drawing call first asks CanDraw, then turns its coordinates into inclusive target pixels by
 * adding the origin and applying the scale. PrepareSolid picks cairo's operator and source for
 * shapes, while DrawString chooses its own. Cairo's settings persist between calls, so each
 * drawing sets its antialiasing afresh. The clip is held both in the state and in cairo, and
 * SetClip keeps the two in step.
 */
#include "graphics/Painter.h"

#include <atomic>

#include "graphics/PainterState.h"
#include "graphics/TextEngine.h"

namespace os {

using namespace painting;

namespace {

// The scale text is measured at: the desktop's, so that measured widths match what windows
// draw. Set once when the window system starts.
std::atomic<double> textScale = 1.0;

// Cairo takes straight, not premultiplied, components from 0 to 1 and premultiplies them itself.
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
        // An alpha of 0 composited over the pixels changes nothing, so the caller can skip the
        // drawing.
        return colour.alpha != 0;
    case kModeOver:
        if (colour.alpha == 0)
            return false;
        [[fallthrough]];
    // Copying also lands here with an alpha of 0, which is still drawn: it makes the pixels
    // transparent. A half-transparent colour replaces the pixels without being mixed with them.
    default:
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        SetColour(cr, colour);
        return true;
    }
}

} // namespace

// Takes target pixels, with origin and scale already applied. The empty test must come first: a
// rectangle from 5 to 2 has a width of -2, which cairo would fill as a real area to the left.
void Painter::State::FillPixels(const PixelRect& rect, const Color32_s& colour) {
    PixelRect visible = rect & clip;
    if (visible.Empty() || !PrepareSolid(cr, mode, colour))
        return;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    cairo_rectangle(cr, visible.left, visible.top, visible.Width(), visible.Height());
    cairo_fill(cr);
}

Painter::Painter(Bitmap* target) : state(std::make_unique<State>()) {
    state->target = target;
    // Each early return leaves `cr` null, so CanDraw stays false and drawing calls do nothing.
    if (!target || !target->GetRaster() || target->GetColorSpace() != CS_RGB32)
        return;
    // Stored before its status is checked, so that the destructor releases a failed surface too.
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

void Painter::SetScale(double factor) {
    // The new scale goes in before GetClip reads it, so the same target pixels are re-expressed in
    // new units. For a clip of 0 to 199 at scale 2, GetClip gives 0 to 99 and SetClip maps that
    // back to 0 to 199.
    state->scale = PixelScale(factor);
    Rect all = GetClip();
    // Emptied so that SetClip does not take its shortcut for an unchanged clip.
    state->clip = {};
    SetClip(all);
}

double Painter::GetScale() const {
    return state->scale.GetFactor();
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
    PixelRect pixels = ToDevice(ToPixels(clip), state->scale) & BoundsOf(*state->target);
    // Two empty rectangles can hold different numbers, so the equality test below would not catch
    // this case.
    if (pixels.Empty() && state->clip.Empty())
        return;
    // Views set the clip before every drawing call, mostly to the one it already has.
    if (pixels == state->clip)
        return;
    state->clip = pixels;
    // cairo_clip can only shrink the current clip, so the old one must go before a larger or
    // different one is set.
    cairo_reset_clip(state->cr);
    // Cairo is left without a clip here; the empty `state->clip` is what stops drawing, through
    // CanDraw.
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
    // Rounds outward, so at a fractional scale the result can be larger than what was set: at 1.5,
    // column 1 becomes target columns 1 to 2, which read back as columns 0 to 1.
    return state->scale.CoveringLogical(
        Rect(float(c.left), float(c.top), float(c.right), float(c.bottom)));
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
    // Compared after rounding down to pixels, so a slightly sloping line that stays within one row
    // is also filled as a rectangle.
    if (ay == by || ax == bx) {
        PixelRect line{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
        // At scale 2, row 5 becomes target rows 10 and 11.
        state->FillPixels(ToDevice(line, state->scale), colour);
        return;
    }
    cairo_t* cr = state->cr;
    if (!PrepareSolid(cr, state->mode, colour))
        return;
    // Through the pixel centres, with square caps so that both end pixels are covered.
    double f = state->scale.GetFactor();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_width(cr, f);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_new_path(cr);
    // At scale 1, pixel 3 spans 3 to 4 and its centre is 3.5; at scale 2 the centre is 7, the
    // middle of 6 to 8.
    cairo_move_to(cr, (a.x + 0.5) * f, (a.y + 0.5) * f);
    cairo_line_to(cr, (b.x + 0.5) * f, (b.y + 0.5) * f);
    cairo_stroke(cr);
}

void Painter::FillRect(const Rect& rect, const Color32_s& colour) {
    if (state->CanDraw())
        state->FillPixels(state->Device(rect), colour);
}

void Painter::StrokeRect(const Rect& rect, const Color32_s& colour) {
    if (!state->CanDraw())
        return;
    const PixelScale& scale = state->scale;
    PixelRect r = ToPixels(rect, state->origin);
    // Also keeps thin rectangles from the edge list below: with a single row, the side edges would
    // get a height of -1. An invalid `rect` has width 0 and ends here, where FillPixels drops it.
    if (r.Width() <= 2 || r.Height() <= 2) {
        state->FillPixels(ToDevice(r, scale), colour); // every pixel is an edge
        return;
    }
    if ((ToDevice(r, scale) & state->clip).Empty() || !PrepareSolid(state->cr, state->mode, colour))
        return;
    // One path of four edges that do not overlap, filled once, so that no corner is drawn
    // twice (which DM_BLEND and DM_INVERT would show).
    const PixelRect edges[] = {{r.left, r.top, r.right, r.top},
                               {r.left, r.bottom, r.right, r.bottom},
                               {r.left, r.top + 1, r.left, r.bottom - 1},
                               {r.right, r.top + 1, r.right, r.bottom - 1}};
    cairo_t* cr = state->cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    for (const PixelRect& edge : edges) {
        // Edges are split in unscaled pixels and scaled one by one, so the outline thickens with
        // the scale and the edges still meet without overlapping.
        PixelRect e = ToDevice(edge, scale);
        cairo_rectangle(cr, e.left, e.top, e.Width(), e.Height());
    }
    cairo_fill(cr);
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
    // The position keeps its fraction, unlike the corners of rectangles. Point and size are
    // multiplied here because the context itself carries no scaling.
    Point at = state->scale.ToDevice(baseline + state->origin);
    TextEngine::Get().Draw(cr, at.x, at.y, text.str(), state->scale.ToDevice(size), bold);
}

void Painter::SetTextScale(double factor) {
    // PixelScale turns a zero, negative or non-finite factor into 1, so the measurements below can
    // divide by it.
    textScale = PixelScale(factor).GetFactor();
}

float Painter::StringWidth(const String& text, float size, bool bold) {
    if (text.empty())
        return 0.0f;
    // Read once, so that multiplying and dividing use the same factor even if another thread sets
    // it in between. At 1.5, size 12 is measured at 18 and a width of 90 is returned as 60.
    double scale = textScale;
    return float(TextEngine::Get().Width(text.str(), float(size * scale), bold) / scale);
}

void Painter::FontMetrics(float size, bool bold, float* ascent, float* descent, float* gap) {
    double scale = textScale;
    TextEngine::Metrics metrics = TextEngine::Get().GetMetrics(float(size * scale), bold);
    // Callers may pass null for any distance they do not need.
    if (ascent)
        *ascent = float(metrics.ascent / scale);
    if (descent)
        *descent = float(metrics.descent / scale);
    if (gap)
        *gap = float(metrics.gap / scale);
}

} // namespace os
