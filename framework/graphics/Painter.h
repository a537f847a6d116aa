// os::Painter: rasterises into a CS_RGB32 bitmap (a window's back buffer) with Cairo and
// draws text with Pango. Views draw through their window's painter; the window sets the
// origin (the view's position in the window) and the clip (the view's visible part
// intersected with the update rectangle) before each Paint.
//
// Coordinates are pixel coordinates: a one-pixel line from (0, 5) to (10, 5) covers exactly
// the pixels of row 5, columns 0 to 10, with no anti-aliased smear.
#pragma once

#include <memory>

#include "core/Geometry.h"
#include "core/String.h"
#include "graphics/Bitmap.h"
#include "graphics/Color.h"

namespace os {

class Painter {
public:
    explicit Painter(Bitmap* target); // observer; the bitmap must outlive the painter
    ~Painter();

    void SetOrigin(const Point& origin); // added to every coordinate
    void SetClip(const Rect& clip);      // in target coordinates; invalid: nothing drawn
    Rect GetClip() const;
    void SetMode(int drawingMode); // os::drawing_mode

    void DrawLine(const Point& from, const Point& to, const Color32_s& colour);
    void FillRect(const Rect& rect, const Color32_s& colour);
    void StrokeRect(const Rect& rect, const Color32_s& colour);
    void DrawBitmap(const Bitmap* bitmap, const Rect& source, const Rect& destination);
    void DrawString(const Point& baseline, const String& text, const Color32_s& colour, float size,
                    bool bold);
    static float StringWidth(const String& text, float size, bool bold);
    static void FontMetrics(float size, bool bold, float* ascent, float* descent, float* gap);

private:
    struct State;
    std::unique_ptr<State> state;
};

// Writes a CS_RGB32 bitmap (or a rectangle of it) to a PNG file; returns 0 or -errno.
status_t write_png(const Bitmap& bitmap, const String& path, const Rect& area = Rect());

} // namespace os
