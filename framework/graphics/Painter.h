// os::Painter: rasterises into a CS_RGB32 bitmap (a window's back buffer) with Cairo and
// draws text with Pango. Views draw through their window's painter; the window sets the
// origin (the view's position in the window) and the clip (the view's visible part
// intersected with the update rectangle) before each Paint.
//
// Coordinates are pixel coordinates: a one-pixel line from (0, 5) to (10, 5) covers exactly
// the pixels of row 5, columns 0 to 10, with no anti-aliased smear. Rectangles are pixel
// rectangles with inclusive right and bottom edges: FillRect(Rect(0, 0, 9, 9)) fills 10 x 10
// pixels. Horizontal and vertical lines and rectangles are never anti-aliased; other lines
// and text are.
//
// Drawing modes (os::drawing_mode): DM_COPY replaces the pixels, DM_OVER replaces them except
// where the source is fully transparent, DM_BLEND composites the source over them, DM_INVERT
// inverts them where the source covers them (the colour is ignored; the result is opaque).
// Text is always composited over the pixels, except in DM_INVERT.
//
// Scale: a window on a HiDPI desktop gives its painter the desktop's scale (2: a back buffer
// of twice the pixels each way). Coordinates, the origin and the clip stay in the window
// system's pixels; every drawing covers the target pixels under them, one-pixel lines become
// scale pixels thick, and text is drawn at the scaled size with the target's resolution.
//
// Threading: a painter is used by one thread at a time (its window's). StringWidth and
// FontMetrics may be called from any thread.
#pragma once

#include <memory>

#include "core/Geometry.h"
#include "core/String.h"
#include "core/Types.h"
#include "graphics/Bitmap.h"
#include "graphics/Color.h"

namespace os {

class Painter {
public:
    // Cairo draws into images of at most this many pixels a side; a painter over a larger
    // bitmap draws nothing at all.
    static constexpr int MAX_TARGET_SIDE = 32767;

    explicit Painter(Bitmap* target); // observer; the bitmap must outlive the painter
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Target pixels per coordinate unit (see above); 1 at first. Keeps the clip's area.
    void SetScale(double factor);
    double GetScale() const;
    void SetOrigin(const Point& origin); // added to every coordinate, not to the clip
    Point GetOrigin() const;
    // In the window system's pixels (target pixels at scale 1), inclusive; invalid: nothing
    // drawn. The clip starts as the whole target and is never larger than it.
    void SetClip(const Rect& clip);
    Rect GetClip() const;
    void SetMode(int drawingMode); // os::drawing_mode; an unknown mode draws as DM_COPY
    int GetMode() const;

    void DrawLine(const Point& from, const Point& to, const Color32_s& colour); // both ends
    void FillRect(const Rect& rect, const Color32_s& colour);
    void StrokeRect(const Rect& rect, const Color32_s& colour); // one-pixel outline
    // Draws `source` (pixels of `bitmap`, a CS_RGB32 bitmap) into `destination`; a
    // destination of another size scales the pixels (nearest neighbour).
    void DrawBitmap(const Bitmap* bitmap, const Rect& source, const Rect& destination);
    // Text in "DejaVu Sans" of `size` pixels, its baseline starting at `baseline`.
    void DrawString(const Point& baseline, const String& text, const Color32_s& colour, float size,
                    bool bold);
    // Measurements in the window system's pixels, of text drawn at the text scale (the
    // desktop's, which the window system sets when it starts), so that what layout measures
    // is what windows draw.
    static void SetTextScale(double factor);
    static float StringWidth(const String& text, float size, bool bold);
    // Distances in pixels: above the baseline, below it, and the extra space between lines.
    static void FontMetrics(float size, bool bold, float* ascent, float* descent, float* gap);

private:
    struct State;
    std::unique_ptr<State> state;
};

// Writes a CS_RGB32 bitmap (or a rectangle of it) to a PNG file as straight RGBA; returns 0
// or -errno (-EINVAL for an empty area or a bitmap of another colour space). An invalid
// area means the whole bitmap; a larger one is cut to the bitmap.
status_t write_png(const Bitmap& bitmap, const String& path, const Rect& area = Rect());

} // namespace os
