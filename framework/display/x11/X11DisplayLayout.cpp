// X11Display: the monitors, and the strips' places on them beside other panels.
#include <xcb/xcb.h>

#include <cmath>

#include "display/x11/X11Connection.h"
#include "display/x11/X11EdgeDocks.h"
#include "display/x11/X11EventTranslator.h"
#include "display/x11/X11Monitors.h"
#include "display/x11/X11Surface.h"

namespace os {

using namespace x11;

// Returns a copy, because RelayOut replaces the vector under the same lock and a reference could
// dangle.
std::vector<DisplayMonitor> X11Display::GetMonitors() const {
    std::lock_guard guard(lock);
    return monitors;
}

// The caller holds `lock`, since this reads `monitors`, `screenSize` and `otherDocks`. A null
// `surface` means there is no window yet and the frame is worked out from `params` alone;
// otherwise the surface works out its own frame from the same band.
Rect X11Display::DockFrameLocked(const SurfaceParams& params, const X11Surface* surface) const {
    const DisplayMonitor* monitor = FindMonitor(monitors, params.monitor);
    // With no monitor to dock on, the requested frame is used as it is.
    if (!monitor)
        return params.frame;
    bool top = params.flags & SURFACE_DOCK_TOP;
    int band = HeldBand(monitor->frame, screenSize, top, otherDocks);
    if (surface)
        return surface->DockFrameOn(monitor->frame, band);
    // Rect edges are inclusive, so a frame from y 0 to 47 has a height of 47 but covers 48 rows.
    int rows = int(std::lround(params.frame.Height())) + 1;
    return StripFrameOnMonitor(monitor->frame, rows, top, band);
}

// Null `newScreenSize` means the screen kept its size and only monitors or panels changed. Returns
// just the strips whose frame changed, so that the caller can tell the sink after the lock is
// released.
std::vector<std::pair<surface_id, Rect>> X11Display::RelayOut(const IPoint* newScreenSize) {
    IPoint size = newScreenSize ? *newScreenSize : GetScreenSize();
    // Read without the lock: these are round trips.
    std::vector<DisplayMonitor> nowMonitors = monitorReader->Read(size);
    std::vector<EdgeStrut> nowDocks = edgeDocks->GetStruts();
    std::vector<std::pair<surface_id, Rect>> moved;
    std::lock_guard guard(lock);
    // The three are replaced under one hold of the lock, so DockFrameLocked never mixes an old
    // screen size with new monitors or struts.
    screenSize = size;
    monitors = std::move(nowMonitors);
    otherDocks = std::move(nowDocks);
    for (const auto& [id, surface] : surfaces) {
        if (!surface->IsDock())
            continue;
        // Comes before the frame is computed, and also reaches strips whose frame turns out the
        // same.
        surface->SetScreenHeight(size.y);
        Rect frame = DockFrameLocked(surface->GetParams(), surface.get());
        if (frame == surface->GetFrame())
            continue;
        surface->SetFrame(frame);
        moved.emplace_back(id, frame);
    }
    // xcb only buffers requests, so anything queued in the loop would otherwise wait for a later
    // flush.
    xcb_flush(connection->Get());
    return moved;
}

// `id` is written in every case, 0 for an unknown window, but `frame` only when the surface
// exists. TakePlacedElsewhere is reached for docks only, because && stops at the first false.
bool X11Display::TakeDockPlacement(uint32_t window, surface_id* id, Rect* frame) {
    std::lock_guard guard(lock);
    *id = FindSurfaceLocked(window);
    if (!*id)
        return false;
    X11Surface& surface = *surfaces.at(*id);
    *frame = surface.GetFrame();
    return surface.IsDock() && surface.TakePlacedElsewhere();
}

bool X11Display::EventTranslator::LayoutEvent(const xcb_generic_event_t& event) {
    uint8_t type = event.response_type & 0x7f;
    std::vector<std::pair<surface_id, Rect>> moved;
    if (display.monitorReader->IsChangeEvent(event)) {
        moved = display.RelayOut(nullptr);
    } else if (type == XCB_PROPERTY_NOTIFY && display.edgeDocks->HandleEvent(event)) {
        // HandleEvent has already updated the stored struts, so the RelayOut that follows picks up
        // the new ones.
        moved = display.RelayOut(nullptr);
    } else if (type == XCB_MAP_NOTIFY) {
        // Not taken: the map itself is the translator's too.
        surface_id id;
        Rect frame;
        if (display.TakeDockPlacement(reinterpret_cast<const xcb_map_notify_event_t&>(event).window,
                                      &id, &frame))
            sink->Configured(id, frame);
        return false;
    } else {
        return false;
    }
    // The strip's window learns its new frame as if the window manager had set it.
    for (const auto& [id, frame] : moved)
        sink->Configured(id, frame);
    return true;
}

// The new size is passed along because the root's ConfigureNotify carries it.
void X11Display::EventTranslator::ScreenResized(const IPoint& size) {
    for (const auto& [id, frame] : display.RelayOut(&size))
        sink->Configured(id, frame);
}

} // namespace os
