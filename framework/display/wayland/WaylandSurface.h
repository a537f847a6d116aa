// os::wayland::WaylandSurface: one surface of the window system on a Wayland compositor:
// the strip (a layer surface), a menu (an xdg_popup) or a window (an xdg_toplevel).
//
// The role lives while the surface is shown: showing creates it and commits once without a
// buffer, the compositor answers with a configure, and only then are pixels attached.
// Presented pixels go into a copy of the window's image (the shadow) first, so a present
// that comes before the configure, or while every buffer is still read by the compositor,
// is shown as soon as it can be; each commit carries only the damaged rectangle.
//
// Scale: the frames here are in surface coordinates (the compositor's logical pixels); the
// window's image is drawn at the window system's scale (SurfaceHost::GetDrawingScale), so it
// is sharp on an output of that scale, and handed over as it is, with a buffer scale (2) or
// through a viewport (1.5). On an output of another scale the buffers are made anew from the
// image at that scale, and the compositor is told the new one.
//
// Threading: every method runs with the display's lock held (SurfaceHost::GetLock()), the
// listeners on the event thread take that lock themselves. Proxies are destroyed under the
// lock; the object itself lives until the event thread drops it, because a listener already
// running may still hold its address.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "display/Backend.h"
#include "display/wayland/ShmBuffer.h"
#include "display/wayland/WaylandGeometry.h"

struct xdg_surface;
struct xdg_toplevel;
struct xdg_popup;
struct zwlr_layer_surface_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;

namespace os::wayland {

class WaylandConnection;
class WaylandSurface;

// What a surface needs from the display that owns it.
class SurfaceHost {
public:
    virtual ~SurfaceHost() = default;
    virtual std::mutex& GetLock() = 0;
    virtual const WaylandConnection& GetConnection() const = 0;
    // With the lock held: a shown surface by id, or null.
    virtual WaylandSurface* FindShownSurface(surface_id id) = 0;
    // With the lock held: the surface a pop-up without a usable parent opens from.
    virtual WaylandSurface* FallbackPopupParent() = 0;
    // The serial of the latest button press, which a pop-up's grab must name (0: none).
    virtual uint32_t GetPressSerial() const = 0;
    // With the lock held: a pop-up opens from `parent`, before it asks for its grab.
    virtual void PopupOpening(WaylandSurface& parent) = 0;
    // With the lock held: queues a call of the sink, made once the lock is released.
    virtual void Report(std::function<void(DisplaySink&)> event) = 0;
    // The scale the window system draws every back buffer at (DisplayBackend::GetScale()),
    // and the one a new surface is expected to be shown at until its outputs say otherwise.
    virtual double GetDrawingScale() const = 0;
    virtual SurfaceScale GetExpectedScale() const = 0;
    // A frame in surface coordinates as the window system sees it, in the display's pixels.
    virtual Rect ToScreen(const Rect& frame) const = 0;
};

class WaylandSurface {
public:
    WaylandSurface(SurfaceHost& host, surface_id id, const SurfaceParams& params);
    ~WaylandSurface(); // Destroy() must have run
    WaylandSurface(const WaylandSurface&) = delete;
    WaylandSurface& operator=(const WaylandSurface&) = delete;

    // Ends every proxy; the listeners ignore the surface from now on.
    void Destroy();

    void Show(bool show);
    void SetFrame(const Rect& frame);
    void SetTitle(const String& title);
    void Present(Bitmap* backBuffer, const Rect& rect);

    surface_id GetId() const { return id; }
    wl_surface* GetWlSurface() const { return surface; }
    const SurfaceParams& GetParams() const { return params; }
    bool IsShown() const { return shown; }
    bool IsPopup() const { return params.flags & SURFACE_POPUP; }
    bool IsStrip() const { return params.flags & (SURFACE_DOCK_TOP | SURFACE_DOCK_BOTTOM); }
    // Where the window system believes the surface's top-left pixel is on screen.
    Point GetOrigin() const { return params.frame.LeftTop(); }
    // A strip asks for every key while a menu of it is open (`exclusive`), and for none
    // otherwise. A menu opened without a press (another program asked for it) has no grab
    // to take the keys with, and one opened by a press has the keys only where the press
    // gave them: through its strip it gets them either way.
    void TakeKeyboard(bool exclusive);
    // An output changed its scale: the buffers follow the largest of the surface's outputs.
    void UpdateOutputScale();
    // The scale its buffers are drawn at.
    const SurfaceScale& GetScale() const { return scale; }

    // Listener entry points (event thread, lock not held).
    static void OnEnter(void* data, wl_surface* surface, wl_output* output);
    static void OnLeave(void* data, wl_surface* surface, wl_output* output);
    static void OnXdgConfigure(void* data, xdg_surface* xdgSurface, uint32_t serial);
    static void OnToplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width,
                                    int32_t height, wl_array* states);
    static void OnToplevelClose(void* data, xdg_toplevel* toplevel);
    static void OnPopupConfigure(void* data, xdg_popup* popup, int32_t x, int32_t y, int32_t width,
                                 int32_t height);
    static void OnPopupDone(void* data, xdg_popup* popup);
    static void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                                 uint32_t width, uint32_t height);
    static void OnLayerClosed(void* data, zwlr_layer_surface_v1* layer);
    static void OnPreferredScale(void* data, wp_fractional_scale_v1* object, uint32_t scale);
    static void OnBufferRelease(void* data, wl_buffer* buffer);

private:
    void CreateRole();
    void CreateLayerRole();
    // The strip's output: the one its monitor names, until that went; else null (the
    // compositor's choice).
    wl_output* StripOutput() const;
    // The compositor closed the strip (its output went): a new layer surface on its choice.
    void ReturnStripToAnyOutput();
    void CreateToplevelRole();
    void CreatePopupRole();
    void DestroyRole();
    void SetSizeLimits();
    // Called when the compositor configured the role: acknowledges and shows the shadow.
    void Configured(const PixelBox& newFrame);
    void ScaleChanged();
    // Shows the damage gathered so far, when the surface is configured and a buffer is free.
    void CommitPending();
    ShmBuffer* FreeBuffer(const IPoint& size);
    void ResizeShadow(const IPoint& size);

    SurfaceHost& host;
    const surface_id id;
    SurfaceParams params;
    bool destroyed = false;
    bool shown = false;
    bool stripOutputGone = false; // the strip's output went: the compositor chooses now

    wl_surface* surface = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractionalScale = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    xdg_popup* popup = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;

    // The configure being answered: the serial to acknowledge and the size offered.
    bool configured = false;
    IPoint offeredSize;
    Point popupOffset; // a pop-up's position relative to its parent, as configured
    surface_id popupParent = 0;
    Point popupParentOrigin;

    std::vector<wl_output*> outputs; // the outputs the surface is on
    SurfaceScale scale;
    int committedBufferScale = 1;

    std::vector<uint8_t> shadow; // CS_RGB32, the window's image at the drawing scale
    IPoint shadowSize;
    PixelBox damage; // pixels of the shadow not committed yet
    std::vector<std::unique_ptr<ShmBuffer>> buffers;
};

} // namespace os::wayland
