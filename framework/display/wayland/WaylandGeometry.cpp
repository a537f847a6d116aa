/*
 * Converts between frames with inclusive edges, whole-pixel boxes with exclusive ones, and the
 * sizes of scaled surfaces and buffers. Frames come in through PixelsOf, which rounds and bounds
 * them, and go out through FrameOf; pop-up placement and logical frames build on these. The
 * drawing scale relates device to logical pixels, the surface's scale sizes buffers, and the ratio
 * of the two maps damage. No state is kept between calls.
 */
#include "display/wayland/WaylandGeometry.h"

#include <algorithm>
#include <cmath>

#include "display/DesktopScale.h"
#include "graphics/PixelScale.h"

namespace os::wayland {

namespace {

// NaN and infinities count as 0 and are then clamped like the rest, so a broken width still comes
// out as 1 when `low` is 1.
int Whole(float value, int low, int high) {
    // Clamped before rounding: lround of a huge float is undefined.
    double finite = std::isfinite(value) ? double(value) : 0.0;
    return int(std::lround(std::clamp(finite, double(low), double(high))));
}

// Wayland sizes and offsets are 32-bit; a far smaller bound keeps buffer sizes sane too.
constexpr int MAX_COORDINATE = 1 << 20;

} // namespace

PixelBox Union(const PixelBox& a, const PixelBox& b) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    // Right and bottom lie one past the last pixel, so the difference needs no extra 1: x 0 width
    // 10 with x 20 width 5 gives width 25.
    int right = std::max(a.x + a.width, b.x + b.width);
    int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

PixelBox PixelsOf(const Rect& frame) {
    return {Whole(frame.left, -MAX_COORDINATE, MAX_COORDINATE),
            Whole(frame.top, -MAX_COORDINATE, MAX_COORDINATE),
            Whole(frame.Width() + 1, 1, MAX_COORDINATE),
            Whole(frame.Height() + 1, 1, MAX_COORDINATE)};
}

Rect FrameOf(const PixelBox& box) {
    return {float(box.x), float(box.y), float(box.x + box.width - 1),
            float(box.y + box.height - 1)};
}

Rect StripFrame(const IPoint& screen, bool top, int height) {
    // At least one pixel and at most the screen's height: 48 along the bottom of 1920 x 1080 gives
    // top 1032 and bottom 1079.
    int h = std::clamp(height, 1, std::max(1, screen.y));
    float y = top ? 0.0f : float(screen.y - h);
    return {0, y, float(std::max(1, screen.x) - 1), y + float(h - 1)};
}

PopupPlacement PlacePopup(const Rect& frame, const Rect& anchor, const Point& parentOrigin) {
    PixelBox popup = PixelsOf(frame);
    PixelBox at = anchor.IsValid() ? PixelsOf(anchor) : PixelBox{popup.x, popup.y, 1, 1};
    PixelBox origin =
        PixelsOf(Rect(parentOrigin.x, parentOrigin.y, parentOrigin.x, parentOrigin.y));
    PopupPlacement placement;
    // With the pop-up at (110, 230), the anchor at (100, 200) and the parent at (90, 180), the
    // anchor becomes (10, 20) and the offset (10, 30).
    placement.anchor = {at.x - origin.x, at.y - origin.y, at.width, at.height};
    placement.offset = {popup.x - at.x, popup.y - at.y};
    placement.size = {popup.width, popup.height};
    return placement;
}

IPoint BufferSize(const IPoint& logical, const SurfaceScale& scale) {
    if (!scale.HasViewport())
        return {logical.x * std::max(1, scale.integer), logical.y * std::max(1, scale.integer)};
    double factor = scale.Factor();
    return {std::max(1, int(std::lround(logical.x * factor))),
            std::max(1, int(std::lround(logical.y * factor)))};
}

PixelBox BufferDamage(const PixelBox& damage, double factor, const IPoint& bufferSize) {
    if (damage.IsEmpty() || !(factor > 0))
        return {};
    int left = std::max(0, int(std::floor(damage.x * factor)));
    int top = std::max(0, int(std::floor(damage.y * factor)));
    // The start rounds down and the end up: at 1.5, damage to pixel 1 alone spans 1.5 to 3 and so
    // takes buffer pixels 1 and 2.
    int right = std::min(bufferSize.x, int(std::ceil((damage.x + damage.width) * factor)));
    int bottom = std::min(bufferSize.y, int(std::ceil((damage.y + damage.height) * factor)));
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

double OutputDrawingScale(int integerScale, const IPoint& pixels, const IPoint& logical,
                          bool fractional) {
    double scale = std::max(1, integerScale);
    if (fractional && logical.x > 0 && pixels.x > 0) {
        double ratio = double(pixels.x) / logical.x;
        // Snapping to 120ths removes the rounding in the logical width: 1920 over 1097 is 1.7502,
        // or 210.03 of them, so 210 and a scale of 1.75.
        scale = std::round(ratio * FRACTIONAL_SCALE_DENOMINATOR) / FRACTIONAL_SCALE_DENOMINATOR;
    }
    return std::clamp(scale, MIN_DISPLAY_SCALE, MAX_DISPLAY_SCALE);
}

IPoint DeviceSizeOf(const IPoint& logical, double drawingScale) {
    Rect device = PixelScale(drawingScale)
                      .ToDevice(Rect(0, 0, float(std::max(1, logical.x) - 1),
                                     float(std::max(1, logical.y) - 1)));
    return {int(device.right) + 1, int(device.bottom) + 1};
}

IPoint LogicalSizeOf(const IPoint& device, double drawingScale) {
    // The display's pixels of a logical size are its size times the scale rounded down, so
    // rounding up finds it again (whatever the scale of 1 or more).
    IPoint logical = PixelScale(drawingScale).ToLogical(device);
    // At 1.5, 101 logical pixels are 151 device pixels, and 151 / 1.5 = 100.67 comes back as 101.
    return {std::max(1, logical.x), std::max(1, logical.y)};
}

Rect LogicalFrameOf(const Rect& device, double drawingScale) {
    if (!device.IsValid())
        return device;
    PixelBox pixels = PixelsOf(device);
    // The size is converted apart from the position, so a window keeps its logical size wherever
    // it moves.
    IPoint size = LogicalSizeOf({pixels.width, pixels.height}, drawingScale);
    Point origin = PixelScale(drawingScale).ToLogical(Point(float(pixels.x), float(pixels.y)));
    return FrameOf({int(std::lround(origin.x)), int(std::lround(origin.y)), size.x, size.y});
}

double ImageToBufferFactor(double drawingScale, const SurfaceScale& scale) {
    // Both are 120ths or whole numbers; a tolerance only absorbs their binary fractions.
    constexpr double SAME = 1e-6;
    double factor = scale.Factor() / drawingScale;
    return std::fabs(factor - 1.0) < SAME ? 1.0 : factor;
}

} // namespace os::wayland
