// The arithmetic of the Wayland display, apart from any connection so it is tested alone:
// how the window system's screen coordinates map onto surfaces that know no global position,
// where a pop-up goes relative to its parent, and how a surface's scale sizes its buffers.
//
// Wayland gives a client no screen coordinates. The window system still thinks in them, so
// the display keeps an origin per surface: the strip's is known (it is anchored to a known
// edge of a known output), a pop-up's is its parent's plus the offset the compositor
// configured, a top-level window's is where the window system placed it.
#pragma once

#include <cstdint>

#include "core/Geometry.h"
#include "display/PixelArea.h"

namespace os::wayland {

// Whole pixels (or buffer pixels).
using PixelBox = PixelArea;

// The smallest box holding both; an empty side is ignored.
PixelBox Union(const PixelBox& a, const PixelBox& b);

// The whole pixels a frame (inclusive edges) covers: at least 1 x 1.
PixelBox PixelsOf(const Rect& frame);
// Inclusive-edge rectangle of a pixel box.
Rect FrameOf(const PixelBox& box);

// The screen frame of a strip `height` pixels high along the top or bottom edge.
Rect StripFrame(const IPoint& screen, bool top, int height);

// What an xdg_positioner is told to show a pop-up of `frame` (screen) beside `anchor`
// (screen; invalid: the frame's own top-left pixel) for a parent whose top-left is at
// `parentOrigin` on screen. The anchor point is the anchor's top-left corner and the pop-up
// grows right and down from it, shifted by `offset`: with no constraint the pop-up lands
// exactly on `frame`; at an output edge the compositor slides or flips it about the anchor.
struct PopupPlacement {
    PixelBox anchor; // in the parent's surface coordinates
    IPoint offset;
    IPoint size;
};
PopupPlacement PlacePopup(const Rect& frame, const Rect& anchor, const Point& parentOrigin);

// A surface's scale: the integer scale of its outputs, or a fractional one in 120ths (then
// shown through a viewport): the compositor's preferred scale where it offers
// fractional-scale-v1, else its outputs' pixels over their logical sizes (xdg-output).
struct SurfaceScale {
    int integer = 1;    // wl_output.scale of the outputs the surface is on (largest)
    int fractional = 0; // wp_fractional_scale_v1 preferred scale in 120ths; 0: none
    bool HasViewport() const { return fractional > 0; }
    double Factor() const { return fractional > 0 ? fractional / 120.0 : double(integer); }
    // The value for wl_surface.set_buffer_scale (1 when a viewport scales instead).
    int BufferScale() const { return fractional > 0 ? 1 : integer; }
    friend bool operator==(const SurfaceScale&, const SurfaceScale&) = default;
};
constexpr int FRACTIONAL_SCALE_DENOMINATOR = 120;

// The scale the window system draws at on an output: its integer scale, or, where surfaces
// can be drawn at a fractional one (Output::FractionalScale), its pixels over its logical
// size (1280 over 853: 1.5), in 120ths as the compositor counts them. Without that the
// compositor is told 2 for 1.5 and shrinks what it gets itself, so 2 it is then. Kept
// within the scales a screen has (display/DesktopScale.h).
double OutputDrawingScale(int integerScale, const IPoint& pixels, const IPoint& logical,
                          bool fractional);

// The display's pixels of a logical size at the window system's scale (its own rounding,
// graphics/PixelScale.h), and back: the logical size whose pixels those are, so that both
// sides agree on the size of every window at every scale.
IPoint DeviceSizeOf(const IPoint& logical, double drawingScale);
IPoint LogicalSizeOf(const IPoint& device, double drawingScale);
// A frame in the display's pixels in surface coordinates: the nearest position and the size
// LogicalSizeOf gives.
Rect LogicalFrameOf(const Rect& device, double drawingScale);

// The buffer size for a surface of `logical` pixels at `scale`: a whole multiple for an
// integer scale (the protocol requires it), rounded for a fractional one.
IPoint BufferSize(const IPoint& logical, const SurfaceScale& scale);
// The buffer pixels that show the image pixels of `damage` when the buffer is `factor` times
// the image, clipped to the buffer: every buffer pixel a damaged image pixel touches.
PixelBox BufferDamage(const PixelBox& damage, double factor, const IPoint& bufferSize);
// How many buffer pixels one pixel of an image drawn at `drawingScale` becomes at `scale`:
// 1 when they agree (also when a rounding makes the two a pixel apart), else their ratio.
double ImageToBufferFactor(double drawingScale, const SurfaceScale& scale);

} // namespace os::wayland
