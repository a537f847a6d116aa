// os::WaylandDisplay: the display backend for a Wayland compositor that offers the layer
// shell (the wlroots family, KDE's and others).
//
// The strip is a layer surface on the top layer, menus are xdg pop-ups with a grab, every
// other window an xdg top-level (see WaylandSurface). One event thread (WaylandEventLoop)
// reads the connection; the listeners it runs update the surfaces under `lock` and queue
// their DisplaySink calls, which the thread makes once the lock is released. Requests are
// sent and flushed by the calling thread. A connection that fails is reported once through
// DisplaySink::DisplayLost; every method stays safe to call after that and does nothing.
//
// Wayland has no global coordinates: the screen is the first output, the strip's position
// on it is known from its edge, a pop-up's from its parent and the compositor's configure,
// and a top-level window's is where the window system placed it (WaylandGeometry.h).
//
// Scale: the window system draws at the scale of that output (2 at scale 2; 1.5 at 1.5 where
// a viewport can show it, else 2, which the compositor shrinks), as it does for an X11
// desktop that asks for it, so that text and icons are sharp. Towards the
// window system the screen, frames and input are in those pixels; towards the compositor,
// and inside the surfaces, in surface coordinates (logical pixels).
//
// Threading: every DisplayBackend method may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "display/Backend.h"
#include "display/wayland/WaylandInput.h"
#include "display/wayland/WaylandSurface.h"

namespace os {

namespace wayland {
class WaylandClipboard;
class WaylandDropTarget;
class WaylandConnection;
class WaylandEventLoop;
} // namespace wayland

// What the constructor throws when the compositor lacks the layer shell, so that the caller
// can turn to X11 (XWayland) instead.
class NoLayerShellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WaylandDisplay : public DisplayBackend,
                       private wayland::SurfaceHost,
                       private wayland::InputHost {
public:
    // Connects to `socketName` (null: $WAYLAND_DISPLAY). Throws std::runtime_error when no
    // compositor answers, it lacks a core global, or it offers no layer shell (the message
    // says so in one line).
    explicit WaylandDisplay(const char* socketName = nullptr);
    ~WaylandDisplay() override;

    // --- DisplayBackend ------------------------------------------------------------------
    void Start(DisplaySink* sink) override;
    void Stop() override;
    String GetDescription() const override; // "Wayland display wayland-1 1280x800"
    String GetSocketName() const override;
    // The scale of the first output when the display was opened; a surface on an output of
    // another scale has its buffers made anew at that scale (see WaylandSurface).
    double GetScale() const override { return drawingScale; }
    IPoint GetScreenSize() const override;
    // The outputs, by their names (wl_output version 4).
    std::vector<DisplayMonitor> GetMonitors() const override;
    surface_id CreateSurface(const SurfaceParams& params) override;
    void DestroySurface(surface_id surface) override;
    void ShowSurface(surface_id surface, bool show) override;
    void SetSurfaceFrame(surface_id surface, const Rect& frame) override;
    void RaiseSurface(surface_id surface) override;
    void SetSurfaceTitle(surface_id surface, const String& title) override;
    void Present(surface_id surface, Bitmap* backBuffer, const Rect& rect) override;
    void Sync() override;
    status_t GrabInput(surface_id surface) override;
    void ReleaseGrab() override;
    void SetFocus(surface_id surface) override;
    void SetClipboardText(const String& text) override;
    void GetClipboardText(std::function<void(bool ok, const String& text)> reply) override;
    // An activation token for the latest press (WaylandActivation.h); null when the
    // compositor has no activation or does not answer within a second.
    std::unique_ptr<LaunchFeedback>
    BeginLaunchFeedback(const LaunchFeedbackRequest& request) override;
    void CompleteOwnLaunch(const OwnLaunch& launch, surface_id surface) override;

    // The surface's wl_surface (null when unknown), for tests that look at it from outside.
    wl_surface* GetWlSurfaceOf(surface_id surface) const;

    // Listener entry point.
    static void SyncDone(void* data, wl_callback* callback, uint32_t);

private:
    // With the lock held: the strip takes every key while its pop-up is open, or stops.
    void TakeKeyboardFor(surface_id strip, bool exclusive);
    // SurfaceHost and InputHost.
    std::mutex& GetLock() override { return lock; }
    const wayland::WaylandConnection& GetConnection() const override { return *connection; }
    wayland::WaylandSurface* FindShownSurface(surface_id id) override;
    wayland::WaylandSurface* FallbackPopupParent() override;
    uint32_t GetPressSerial() const override;
    void PopupOpening(wayland::WaylandSurface& parent) override;
    void Report(std::function<void(DisplaySink&)> event) override;
    double GetDrawingScale() const override { return drawingScale; }
    wayland::SurfaceScale GetExpectedScale() const override { return expectedScale; }
    Rect ToScreen(const Rect& frame) const override;
    Point ToScreen(const Point& point) const override;
    bool Locate(wl_surface* surface, surface_id* id, Point* origin) override;
    void ArmRepeat(bigtime_t delay, bigtime_t interval) override;
    surface_id GetGrabSurface() const override { return grabbed; }

    // Runs `action` on the surface with the lock held, then sends what it queued.
    template <typename Action> void WithSurface(surface_id surface, Action action);
    void Flush();
    // Event thread: makes the queued sink calls and drops surfaces no listener can reach.
    void DeliverReports();
    void ConnectionLost();
    void MakeDropTarget();

    std::unique_ptr<wayland::WaylandConnection> connection;
    std::unique_ptr<wayland::WaylandEventLoop> loop;
    std::unique_ptr<wayland::WaylandInput> input; // event thread only, after construction
    std::unique_ptr<wayland::WaylandClipboard> clipboard;
    std::unique_ptr<wayland::WaylandDropTarget> dropTarget; // the strip's drops
    IPoint screenSize;                                      // in surface coordinates
    double drawingScale = 1.0;
    wayland::SurfaceScale expectedScale;

    mutable std::mutex lock;
    std::map<surface_id, std::unique_ptr<wayland::WaylandSurface>> surfaces;
    // Destroyed surfaces, kept until the event thread is between listeners.
    std::vector<std::unique_ptr<wayland::WaylandSurface>> retired;
    std::vector<std::function<void(DisplaySink&)>> reports;
    surface_id nextSurface = 1;
    surface_id grabbed = 0;       // the pop-up of GrabInput(), until ReleaseGrab()
    surface_id keyboardStrip = 0; // the strip that takes every key for that pop-up
    DisplaySink* sink = nullptr;  // observer, while started
    bool started = false;
    std::atomic<bool> lost = false; // read without the lock by the clipboard calls
    // Sync(): round trips asked for and answered (the compositor answers in order).
    std::condition_variable synced;
    uint64_t syncsSent = 0;
    uint64_t syncsDone = 0;
};

} // namespace os
