// os::x11::X11Surface: the X window behind one surface, with the properties that tell the
// window manager what it is (a top-level window, a menu pop-up or a dock strip), and the
// presenting of back-buffer rectangles into it.
//
// Threading: not locked itself; X11Display calls it with its lock held.
#pragma once

#include <xcb/xcb.h>

#include <utility>
#include <vector>

#include "display/Backend.h"
#include "display/PixelArea.h"
#include "display/x11/X11Connection.h"

namespace os::x11 {

using PixelRect = PixelArea;

// The pixels an inclusive frame covers (at least one in each direction).
PixelRect PixelsOf(const Rect& frame);
// Splits `area` into pieces whose PutImage requests (32 bits per pixel) fit into
// `maxRequestBytes`, row bands first and column strips when one row is too long.
std::vector<PixelRect> PlanPutImages(const PixelRect& area, size_t maxRequestBytes);

class X11Surface {
public:
    // A window manager that keeps moving the strip elsewhere is not fought for ever.
    static constexpr int MAX_PUT_BACKS = 3;

    // Creates the window (hidden) with its properties. `connection` must outlive it.
    // `parent`: the X window of params.parent (0 when none); `icon`: the _NET_WM_ICON values
    // for a managed window (empty for none).
    X11Surface(const X11Connection& connection, const SurfaceParams& params, xcb_window_t parent,
               const std::vector<uint32_t>& icon);
    ~X11Surface(); // destroys the window
    X11Surface(const X11Surface&) = delete;
    X11Surface& operator=(const X11Surface&) = delete;

    xcb_window_t GetWindow() const { return window; }
    const SurfaceParams& GetParams() const { return params; }
    bool IsPopup() const { return params.flags & SURFACE_POPUP; }
    bool IsDock() const { return params.flags & (SURFACE_DOCK_TOP | SURFACE_DOCK_BOTTOM); }
    // A window the window manager frames and lists: it carries the application's icon.
    bool IsManaged() const { return params.flags & SURFACE_TOP_LEVEL; }

    void Show(bool show);
    void SetFrame(const Rect& frame);
    void Raise();
    void SetTitle(const String& title);
    void SetIcon(const std::vector<uint32_t>& icon); // _NET_WM_ICON values; empty deletes it
    // Copies `rect` (inclusive, surface coordinates) of `backBuffer` to the window.
    void Present(Bitmap* backBuffer, const Rect& rect);

    // --- State the event loop keeps up to date ----------------------------------------
    bool IsMapped() const { return mapped; }
    void SetMapped(bool isMapped) { mapped = isMapped; }
    // The window manager reparents top-level windows into frames; their plain
    // ConfigureNotify positions are then relative to the frame.
    bool IsReparented() const { return reparented; }
    // A new parent is a window manager taking the window over: the strip may be put back
    // again as often as it moves.
    void SetReparented(bool isReparented) {
        reparented = isReparented;
        putBacks = 0;
    }
    // The last frame the window was given or reported; Configured() is sent on changes.
    const Rect& GetFrame() const { return params.frame; }
    void NoteFrame(const Rect& frame);
    // Dock strips: where the strip belongs along its edge of `monitor`, `band` rows in from
    // it (the rows other panels hold there), as wide as the monitor.
    Rect DockFrameOn(const Rect& monitor, int band) const;
    // Dock strips: the screen's height, which the struts count from; set when it changes.
    void SetScreenHeight(int height) { screenHeight = height; }
    // Dock strips: the display placed the strip elsewhere than its window asked for, and
    // the window has not been told yet; it is told once, when the strip is mapped.
    void NotePlacedElsewhere() { placedElsewhere = true; }
    bool TakePlacedElsewhere() { return std::exchange(placedElsewhere, false); }
    // Dock strips: the window manager (or anyone) put the strip at `frame`. Sends it back to
    // its place and returns true, unless it is there already or it was sent back too often
    // since the window system last placed it or a window manager took it over (then the
    // window manager wins, and the frame is taken as it is).
    bool PutBackFrom(const Rect& frame);
    // Expose events come in runs; the damage is collected until the run ends.
    void AddExposed(const Rect& rect) { exposed = exposed | rect; }
    Rect TakeExposed() { return std::exchange(exposed, Rect()); }
    // Keyboard focus asked for before the window was mapped; given once it is.
    void AskFocusWhenMapped() { focusWhenMapped = true; }
    bool TakeFocusWhenMapped() { return std::exchange(focusWhenMapped, false); }

private:
    void SetKindProperties();
    void SetTopLevelProperties();
    void SetSizeHints();
    void SetTransientFor(xcb_window_t parent);
    void SetDockProperties();
    void SetStrut();
    void SetCommonProperties();
    void PutImage(const uint8_t* raster, int bytesPerRow, const PixelRect& piece);

    const X11Connection& connection; // observer
    SurfaceParams params;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    bool mapped = false;
    bool reparented = false;
    bool focusWhenMapped = false;
    bool placedElsewhere = false;
    int screenHeight = 0;
    int putBacks = 0; // dock strips: moves undone since it was placed or last reparented
    Rect exposed;
    std::vector<uint8_t> scratch; // rows of one PutImage when they cannot be sent in place
};

} // namespace os::x11
