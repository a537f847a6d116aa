#include "display/wayland/WaylandSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/InputCodes.h"
#include "display/wayland/WaylandConnection.h"
#include "fractional-scale-v1-client-protocol.h"
#include "graphics/Bitmap.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace os::wayland {

namespace {

// Two buffers suffice while the compositor releases them promptly; a third bridges a
// compositor that holds one for a frame.
constexpr size_t MAX_BUFFERS = 3;
constexpr uint32_t DAMAGE_BUFFER_SINCE = 4;
constexpr uint32_t SET_BUFFER_SCALE_SINCE = 3;
// Where a pop-up the compositor dismissed is told it was clicked: far outside any menu.
constexpr float FAR_OUTSIDE = -1e6f;

const wl_surface_listener surfaceListener = {WaylandSurface::OnEnter, WaylandSurface::OnLeave};
const xdg_surface_listener xdgSurfaceListener = {WaylandSurface::OnXdgConfigure};
const xdg_toplevel_listener toplevelListener = {WaylandSurface::OnToplevelConfigure,
                                                WaylandSurface::OnToplevelClose, nullptr, nullptr};
const xdg_popup_listener popupListener = {WaylandSurface::OnPopupConfigure,
                                          WaylandSurface::OnPopupDone, nullptr};
const zwlr_layer_surface_v1_listener layerListener = {WaylandSurface::OnLayerConfigure,
                                                      WaylandSurface::OnLayerClosed};
const wp_fractional_scale_v1_listener fractionalListener = {WaylandSurface::OnPreferredScale};
const wl_buffer_listener bufferListener = {WaylandSurface::OnBufferRelease};

WaylandSurface* From(void* data) {
    return static_cast<WaylandSurface*>(data);
}

std::string AppIdOf(const SurfaceParams& params) {
    std::string id = params.className.empty() ? std::string(program_invocation_short_name)
                                              : params.className.str();
    // The cast to unsigned char matters: tolower() is undefined for negative values, which a plain
    // char can have. A class name of "Mail" gives "mail".
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return tolower(c); });
    return id;
}

} // namespace

WaylandSurface::WaylandSurface(SurfaceHost& host, surface_id id, const SurfaceParams& params)
    : host(host), id(id), params(params), scale(host.GetExpectedScale()) {
    const WaylandConnection& connection = host.GetConnection();
    surface = wl_compositor_create_surface(connection.GetCompositor());
    wl_surface_add_listener(surface, &surfaceListener, this);
    if (connection.HasFractionalScale())
        viewport = wp_viewporter_get_viewport(connection.GetViewporter(), surface);
    if (viewport && connection.GetFractionalScale()) {
        fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(
            connection.GetFractionalScale(), surface);
        wp_fractional_scale_v1_add_listener(fractionalScale, &fractionalListener, this);
    }
    PixelBox pixels = PixelsOf(params.frame);
    ResizeShadow(DeviceSizeOf({pixels.width, pixels.height}, host.GetDrawingScale()));
}

WaylandSurface::~WaylandSurface() {
    Destroy();
}

void WaylandSurface::Destroy() {
    // The destructor calls this too, so a second call has to do nothing.
    if (destroyed)
        return;
    destroyed = true;
    // The role goes before the wl_surface it belongs to; xdg-shell treats the reverse order as an
    // error.
    DestroyRole();
    buffers.clear();
    if (fractionalScale)
        wp_fractional_scale_v1_destroy(fractionalScale);
    if (viewport)
        wp_viewport_destroy(viewport);
    wl_surface_destroy(surface);
    fractionalScale = nullptr;
    viewport = nullptr;
    surface = nullptr;
    shown = false;
}

// --- Roles --------------------------------------------------------------------------------

void WaylandSurface::Show(bool show) {
    if (destroyed || show == shown)
        return;
    shown = show;
    if (show) {
        CreateRole();
        // A pop-up that found no parent has no role object. It counts as shown, but is never
        // configured and so never draws.
        if (xdgSurface || layer)
            wl_surface_commit(surface); // the initial commit asks for the first configure
        return;
    }
    DestroyRole();
    // A null buffer unmaps what the role showed.
    wl_surface_attach(surface, nullptr, 0, 0);
    // This also readies the surface for the next Show(true): xdg-shell refuses to make an
    // xdg_surface from a wl_surface that still has a buffer.
    wl_surface_commit(surface);
}

void WaylandSurface::CreateRole() {
    configured = false;
    // A size offered to an earlier role must not be taken for this one's.
    offeredSize = {};
    if (IsStrip())
        CreateLayerRole();
    else if (IsPopup())
        CreatePopupRole();
    else
        CreateToplevelRole();
}

void WaylandSurface::CreateLayerRole() {
    const WaylandConnection& connection = host.GetConnection();
    layer = zwlr_layer_shell_v1_get_layer_surface(
        connection.GetLayerShell(), surface, StripOutput(), ZWLR_LAYER_SHELL_V1_LAYER_TOP,
        params.name.empty() ? "dock" : params.name.c_str());
    zwlr_layer_surface_v1_add_listener(layer, &layerListener, this);
    bool top = params.flags & SURFACE_DOCK_TOP;
    zwlr_layer_surface_v1_set_anchor(
        layer, (top ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM) |
                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Width 0: the compositor stretches the strip between the left and right anchors.
    zwlr_layer_surface_v1_set_size(layer, 0, uint32_t(PixelsOf(params.frame).height));
    zwlr_layer_surface_v1_set_exclusive_zone(layer, std::max(0, params.strut));
    // No keys until a menu opens (TakeKeyboard). Not "on demand" either: a press would move
    // the keys to the strip, which reads none, and some compositors hand them to such a
    // layer whenever they arrange the layers, away from the window the user types in.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
}

void WaylandSurface::TakeKeyboard(bool exclusive) {
    if (!layer || destroyed)
        return;
    // Without a menu open the keys go back to the window the menu opened or to the one the
    // user was in.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer, exclusive ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                         : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The layer's state changes with the surface's next commit; before its first configure
    // that commit is still to come, and takes this with it.
    if (configured)
        wl_surface_commit(surface);
}

wl_output* WaylandSurface::StripOutput() const {
    // Without a monitor named (or once it went), the compositor chooses, as it does for other
    // panels: usually the output with the focus.
    if (stripOutputGone)
        return nullptr;
    return host.GetConnection().FindOutputNamed(params.monitor.str());
}

void WaylandSurface::ReturnStripToAnyOutput() {
    DestroyRole();
    stripOutputGone = true;
    // A layer surface is made for a surface with nothing attached; the new one asks for its
    // first configure with an empty commit, and the strip is drawn again once it comes.
    wl_surface_attach(surface, nullptr, 0, 0);
    wl_surface_commit(surface);
    CreateLayerRole();
    wl_surface_commit(surface);
}

void WaylandSurface::CreateToplevelRole() {
    xdgSurface = xdg_wm_base_get_xdg_surface(host.GetConnection().GetWmBase(), surface);
    xdg_surface_add_listener(xdgSurface, &xdgSurfaceListener, this);
    toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, this);
    xdg_toplevel_set_title(toplevel, params.title.c_str());
    xdg_toplevel_set_app_id(toplevel, AppIdOf(params).c_str());
    SetSizeLimits();
    if (params.flags & (SURFACE_DIALOG | SURFACE_MODAL)) {
        // Only a shown parent with a toplevel role can be named; a dialog opened from anything
        // else stays without one.
        WaylandSurface* parent = host.FindShownSurface(params.parent);
        if (parent && parent->toplevel)
            xdg_toplevel_set_parent(toplevel, parent->toplevel);
    }
}

// Equal minimum and maximum sizes are how xdg-shell expresses a fixed size. Called again from
// SetFrame(), since a window the user cannot resize may still be resized by the program.
void WaylandSurface::SetSizeLimits() {
    if (!toplevel || !(params.flags & SURFACE_NOT_RESIZABLE))
        return;
    PixelBox pixels = PixelsOf(params.frame);
    xdg_toplevel_set_min_size(toplevel, pixels.width, pixels.height);
    xdg_toplevel_set_max_size(toplevel, pixels.width, pixels.height);
}

void WaylandSurface::CreatePopupRole() {
    WaylandSurface* parent = host.FindShownSurface(params.parent);
    if (!parent || (!parent->xdgSurface && !parent->layer))
        parent = host.FallbackPopupParent();
    if (!parent || parent == this) {
        std::fprintf(stderr, "os::WaylandDisplay: a pop-up with no window to open from\n");
        return;
    }
    popupParent = parent->id;
    popupParentOrigin = parent->GetOrigin();
    const WaylandConnection& connection = host.GetConnection();
    PopupPlacement place = PlacePopup(params.frame, params.anchor, parent->GetOrigin());
    popupOffset =
        Point(float(place.anchor.x + place.offset.x), float(place.anchor.y + place.offset.y));
    xdg_positioner* positioner = xdg_wm_base_create_positioner(connection.GetWmBase());
    xdg_positioner_set_size(positioner, place.size.x, place.size.y);
    xdg_positioner_set_anchor_rect(positioner, place.anchor.x, place.anchor.y, place.anchor.width,
                                   place.anchor.height);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_offset(positioner, place.offset.x, place.offset.y);
    xdg_positioner_set_constraint_adjustment(positioner,
                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    xdgSurface = xdg_wm_base_get_xdg_surface(connection.GetWmBase(), surface);
    xdg_surface_add_listener(xdgSurface, &xdgSurfaceListener, this);
    popup = xdg_surface_get_popup(xdgSurface, parent->xdgSurface, positioner);
    xdg_popup_add_listener(popup, &popupListener, this);
    if (parent->layer)
        zwlr_layer_surface_v1_get_popup(parent->layer, popup);
    xdg_positioner_destroy(positioner);
    // The strip takes the keys before the grab begins: a compositor moves no keyboard
    // focus while a pop-up holds its grab.
    host.PopupOpening(*parent);
    // The grab must come before the first commit and name the press that opened the menu.
    if (uint32_t serial = host.GetPressSerial(); serial && connection.GetSeat())
        xdg_popup_grab(popup, connection.GetSeat(), serial);
}

// The pop-up or toplevel has to go before its xdg_surface, or the compositor raises a protocol
// error. Clearing the pointers makes the listeners ignore events of the old role, and clearing
// `configured` stops CommitPending() until a new role is configured.
void WaylandSurface::DestroyRole() {
    if (popup)
        xdg_popup_destroy(popup);
    if (toplevel)
        xdg_toplevel_destroy(toplevel);
    if (xdgSurface)
        xdg_surface_destroy(xdgSurface);
    if (layer)
        zwlr_layer_surface_v1_destroy(layer);
    popup = nullptr;
    toplevel = nullptr;
    xdgSurface = nullptr;
    layer = nullptr;
    configured = false;
}

// --- Changes from the window system -------------------------------------------------------

void WaylandSurface::SetFrame(const Rect& frame) {
    // Compared in whole pixels and before the old frame is overwritten; a mere move needs no
    // request to the compositor.
    bool resized = PixelsOf(frame).width != PixelsOf(params.frame).width ||
                   PixelsOf(frame).height != PixelsOf(params.frame).height;
    // Wayland windows cannot be moved by their client; the origin is what input maps to.
    params.frame = frame;
    if (!resized)
        return;
    SetSizeLimits();
    if (layer) {
        // The layer shell applies these with the next commit of the surface. The shadow is left
        // alone here and follows when Present() brings a back buffer of the new size.
        zwlr_layer_surface_v1_set_size(layer, 0, uint32_t(PixelsOf(frame).height));
        zwlr_layer_surface_v1_set_exclusive_zone(layer, std::max(0, params.strut));
    }
}

void WaylandSurface::SetTitle(const String& title) {
    params.title = title;
    if (toplevel)
        xdg_toplevel_set_title(toplevel, title.c_str());
}

void WaylandSurface::ResizeShadow(const IPoint& size) {
    // At least one pixel each way, so that no empty buffer is ever asked for.
    shadowSize = {std::max(1, size.x), std::max(1, size.y)};
    shadow.assign(size_t(shadowSize.x) * size_t(shadowSize.y) * 4, 0);
}

// Also works while the surface is hidden or not yet configured: the pixels are kept in the shadow
// and CommitPending() returns without showing them.
void WaylandSurface::Present(Bitmap* backBuffer, const Rect& rect) {
    if (destroyed || !backBuffer || backBuffer->GetColorSpace() != CS_RGB32 || !rect.IsValid())
        return;
    IPoint size = backBuffer->GetSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    PixelBox box;
    if (!(size == shadowSize)) {
        // A new size: every pixel of the image is new, not only the rectangle.
        ResizeShadow(size);
        box = {0, 0, size.x, size.y};
    } else {
        box = DamagedPixels(rect, size);
        if (box.IsEmpty())
            return;
    }
    const uint8_t* raster = backBuffer->LockRaster();
    int stride = backBuffer->GetBytesPerRow();
    size_t rowBytes = size_t(box.width) * 4;
    // Row by row, because the bitmap's stride may exceed its width while the shadow is packed at 4
    // bytes a pixel. In a shadow 200 wide, x 10 in row 3 lies at byte (3 * 200 + 10) * 4 = 2440.
    for (int y = box.y; y < box.y + box.height; ++y)
        memcpy(shadow.data() + (size_t(y) * size_t(shadowSize.x) + size_t(box.x)) * 4,
               raster + size_t(y) * size_t(stride) + size_t(box.x) * 4, rowBytes);
    backBuffer->UnlockRaster();
    // Joined with what is still waiting, since earlier damage may not have found a free buffer
    // yet.
    damage = Union(damage, box);
    CommitPending();
}

// --- Showing pixels -----------------------------------------------------------------------

ShmBuffer* WaylandSurface::FreeBuffer(const IPoint& size) {
    // Buffers of another size (the window or its scale changed) are of no more use.
    std::erase_if(buffers, [&](const auto& buffer) { return !(buffer->GetSize() == size); });
    for (auto& buffer : buffers) {
        if (!buffer->busy)
            return buffer.get();
    }
    // All buffers are still being read by the compositor. The null makes CommitPending() leave the
    // damage standing.
    if (buffers.size() >= MAX_BUFFERS)
        return nullptr;
    try {
        buffers.push_back(std::make_unique<ShmBuffer>(host.GetConnection().GetShm(), size,
                                                      &bufferListener, this));
    } catch (const std::exception& error) {
        // Running out of shared memory costs a frame, not the program: the exception ends here and
        // the caller sees the same null as for busy buffers.
        std::fprintf(stderr, "os::WaylandDisplay: no pixel buffer: %s\n", error.what());
        return nullptr;
    }
    return buffers.back().get();
}

void WaylandSurface::CommitPending() {
    if (destroyed || !shown || !configured || damage.IsEmpty())
        return;
    IPoint logical = LogicalSizeOf(shadowSize, host.GetDrawingScale());
    IPoint size = BufferSize(logical, scale);
    ShmBuffer* buffer = FreeBuffer(size);
    if (!buffer)
        return; // the next release comes back here
    double factor = ImageToBufferFactor(host.GetDrawingScale(), scale);
    PixelBox changed = BufferDamage(damage, factor, size);
    for (auto& other : buffers) {
        if (other.get() != buffer)
            other->missing = Union(other->missing, changed);
    }
    CopyScaled({shadow.data(), shadowSize.x * 4, shadowSize}, factor,
               {buffer->GetPixels(), buffer->GetStride(), buffer->GetSize()},
               Union(buffer->missing, changed));
    buffer->missing = {};
    wl_surface_attach(surface, buffer->Get(), 0, 0);
    int bufferScale = scale.BufferScale();
    if (bufferScale != committedBufferScale &&
        wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= SET_BUFFER_SCALE_SINCE) {
        wl_surface_set_buffer_scale(surface, bufferScale);
        committedBufferScale = bufferScale;
    }
    if (viewport) {
        if (scale.HasViewport())
            wp_viewport_set_destination(viewport, logical.x, logical.y);
        else
            wp_viewport_set_destination(viewport, -1, -1);
    }
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= DAMAGE_BUFFER_SINCE)
        wl_surface_damage_buffer(surface, changed.x, changed.y, changed.width, changed.height);
    else if (PixelBox area = BufferDamage(damage, 1.0 / host.GetDrawingScale(), logical);
             !area.IsEmpty())
        wl_surface_damage(surface, area.x, area.y, area.width, area.height);
    wl_surface_commit(surface);
    buffer->busy = true;
    damage = {};
}

void WaylandSurface::Configured(const PixelBox& newFrame) {
    bool first = !configured;
    configured = true;
    Rect frame = FrameOf(newFrame);
    if (!(frame == params.frame)) {
        params.frame = frame;
        host.Report([id = id, screen = host.ToScreen(frame)](DisplaySink& sink) {
            sink.Configured(id, screen);
        });
    }
    if (first) {
        // Nothing of it was on screen: the window draws it all again.
        Rect all(0, 0, float(shadowSize.x - 1), float(shadowSize.y - 1));
        host.Report([id = id, all](DisplaySink& sink) { sink.Exposed(id, all); });
    }
    damage = {0, 0, shadowSize.x, shadowSize.y};
    CommitPending();
}

// The shadow is independent of the scale, so a new one only needs the whole image scaled again;
// the window does not have to redraw.
void WaylandSurface::ScaleChanged() {
    damage = {0, 0, shadowSize.x, shadowSize.y};
    CommitPending();
}

// --- Listeners ----------------------------------------------------------------------------

void WaylandSurface::OnEnter(void* data, wl_surface*, wl_output* output) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    if (self->destroyed)
        return;
    self->outputs.push_back(output);
    self->UpdateOutputScale();
}

void WaylandSurface::UpdateOutputScale() {
    // Between outputs (before the first enter, after the last leave) it keeps its scale.
    if (outputs.empty())
        return;
    SurfaceScale largest;
    for (wl_output* on : outputs) {
        if (const Output* known = host.GetConnection().FindOutput(on)) {
            largest.integer = std::max(largest.integer, known->scale);
            largest.fractional = std::max(largest.fractional, known->FractionalScale());
        }
    }
    // The compositor's preferred scale, when it tells one, wins over the outputs' sizes.
    if (fractionalScale)
        largest.fractional = scale.fractional;
    else if (!viewport || largest.fractional % FRACTIONAL_SCALE_DENOMINATOR == 0)
        largest.fractional = 0;
    if (!(largest == scale)) {
        scale = largest;
        ScaleChanged();
    }
}

void WaylandSurface::OnLeave(void* data, wl_surface*, wl_output* output) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    std::erase(self->outputs, output);
    if (!self->destroyed)
        self->UpdateOutputScale();
}

// The value counts 120ths: 180 is a scale of 1.5 and is stored as it is, while 120 is stored as 0,
// meaning no fractional scale.
void WaylandSurface::OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t value) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    if (self->destroyed || int(value) == self->scale.fractional)
        return;
    // 120ths of exactly 1 need no viewport: the integer path shows them as they are.
    self->scale.fractional = value == FRACTIONAL_SCALE_DENOMINATOR ? 0 : int(value);
    self->ScaleChanged();
}

void WaylandSurface::OnBufferRelease(void* data, wl_buffer* released) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    for (auto& buffer : self->buffers) {
        if (buffer->Get() == released)
            buffer->busy = false;
    }
    // Damage that found every buffer busy is shown now; without any waiting, this returns at once.
    self->CommitPending();
}

void WaylandSurface::OnToplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width,
                                         int32_t height, wl_array*) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    // Only noted here: xdg-shell closes a group of changes with xdg_surface.configure, where
    // OnXdgConfigure() applies the size. 0 in either direction leaves that one to us.
    if (self->toplevel == toplevel)
        self->offeredSize = {width, height};
}

void WaylandSurface::OnToplevelClose(void* data, xdg_toplevel* toplevel) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    // Merely a request; the toplevel stays until the window system hides or destroys it.
    if (self->toplevel == toplevel)
        self->host.Report([id = self->id](DisplaySink& sink) { sink.CloseRequested(id); });
}

void WaylandSurface::OnPopupConfigure(void* data, xdg_popup* popup, int32_t x, int32_t y,
                                      int32_t width, int32_t height) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    if (self->popup != popup)
        return;
    // Relative to the parent, and already slid by the compositor where it had to be, so it
    // replaces the offset computed in CreatePopupRole().
    self->popupOffset = Point(float(x), float(y));
    self->offeredSize = {width, height};
}

void WaylandSurface::OnPopupDone(void* data, xdg_popup* popup) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    if (self->popup != popup)
        return;
    // The compositor ended the grab (a click elsewhere): the menu hears it as a click outside
    // itself, which is what closes it on every display. It has no time of its own; so far
    // outside, it is never the second press of a double click either.
    Point outside(FAR_OUTSIDE, FAR_OUTSIDE);
    self->host.Report([id = self->id, outside](DisplaySink& sink) {
        sink.ButtonDown(id, outside, MOUSE_BUT_PRIMARY, MOUSE_BUT_PRIMARY, 0, 0);
        sink.ButtonUp(id, outside, MOUSE_BUT_PRIMARY, 0, 0, 0);
    });
}

void WaylandSurface::OnXdgConfigure(void* data, xdg_surface* xdgSurface, uint32_t serial) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    if (self->destroyed || self->xdgSurface != xdgSurface)
        return;
    xdg_surface_ack_configure(xdgSurface, serial);
    PixelBox frame = PixelsOf(self->params.frame);
    if (self->popup) {
        // The parent may have moved since the pop-up opened, so its current origin is preferred.
        // An origin of (100, 50) and an offset of (10, 45) place the pop-up at (110, 95).
        Point origin = self->popupParentOrigin;
        if (WaylandSurface* parent = self->host.FindShownSurface(self->popupParent))
            origin = parent->GetOrigin();
        frame = {int(origin.x + self->popupOffset.x), int(origin.y + self->popupOffset.y),
                 self->offeredSize.x > 0 ? self->offeredSize.x : frame.width,
                 self->offeredSize.y > 0 ? self->offeredSize.y : frame.height};
    } else if (!(self->params.flags & SURFACE_NOT_RESIZABLE)) {
        // A toplevel takes only a size: Wayland does not tell a client where its window is, so x
        // and y stay those of the frame. Windows of fixed size ignore the offer altogether.
        if (self->offeredSize.x > 0)
            frame.width = self->offeredSize.x;
        if (self->offeredSize.y > 0)
            frame.height = self->offeredSize.y;
    }
    self->Configured(frame);
}

void WaylandSurface::OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                                      uint32_t width, uint32_t height) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    if (self->destroyed || self->layer != layer)
        return;
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    PixelBox frame = PixelsOf(self->params.frame);
    // The width normally comes from here, as CreateLayerRole() asked for 0; a 0 from the
    // compositor keeps our own value.
    if (width > 0)
        frame.width = int(width);
    if (height > 0)
        frame.height = int(height);
    self->Configured(frame);
}

void WaylandSurface::OnLayerClosed(void* data, zwlr_layer_surface_v1* layer) {
    WaylandSurface* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    if (self->layer != layer)
        return;
    // The compositor took the strip away (its output went): it goes on an output that is
    // there. A compositor that closes even that one before it was ever configured does not
    // want the strip at all, and is not asked again and again.
    if (self->shown && (self->configured || !self->stripOutputGone)) {
        self->ReturnStripToAnyOutput();
        return;
    }
    self->DestroyRole();
    std::fprintf(stderr, "os::WaylandDisplay: the compositor closed the strip\n");
}

} // namespace os::wayland
