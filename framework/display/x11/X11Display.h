// os::X11Display: the display backend for an X server, over XCB.
//
// Each surface is an X window (see X11Surface). One event thread (X11EventLoop) reads the
// connection and turns X events into DisplaySink calls in screen coordinates; requests are
// sent and flushed by the calling thread. A connection that fails (the server went away) is
// reported once through DisplaySink::DisplayLost; every method stays safe to call after that
// and simply does nothing.
//
// Threading: every DisplayBackend method may be called from any thread. `lock` guards the
// surfaces; the sink is called only from the event thread and never with `lock` held.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/Backend.h"
#include "display/x11/X11StripPlacement.h"

namespace os {

namespace x11 {
class X11Clipboard;
class X11Connection;
class X11DisplayClaim;
class X11DropTarget;
class X11EdgeDocks;
class X11EventLoop;
class X11Keyboard;
class X11Monitors;
class X11Surface;
} // namespace x11

class X11Display : public DisplayBackend {
public:
    // Connects to `displayName` (null: $DISPLAY). Throws std::runtime_error when there is no
    // server to talk to, or it cannot show CS_RGB32 pixels.
    explicit X11Display(const char* displayName = nullptr);
    ~X11Display() override;

    // --- DisplayBackend ------------------------------------------------------------------
    void Start(DisplaySink* sink) override;
    void Stop() override;
    String GetDescription() const override; // "X11 display :1"
    IPoint GetScreenSize() const override;
    // From GDK_SCALE, QT_SCALE_FACTOR or the resources' Xft.dpi, read when connecting.
    double GetScale() const override { return scale; }
    String GetIconThemeName() const override { return iconThemeName; }
    String GetThemeName() const override { return themeName; }
    // RandR 1.5 monitors, else Xinerama screens; followed as they change.
    std::vector<DisplayMonitor> GetMonitors() const override;
    surface_id CreateSurface(const SurfaceParams& params) override;
    void DestroySurface(surface_id surface) override;
    void ShowSurface(surface_id surface, bool show) override;
    void SetSurfaceFrame(surface_id surface, const Rect& frame) override;
    void RaiseSurface(surface_id surface) override;
    void SetSurfaceTitle(surface_id surface, const String& title) override;
    void SetApplicationIcon(Bitmap* icon) override;
    void Present(surface_id surface, Bitmap* backBuffer, const Rect& rect) override;
    void Sync() override;
    status_t GrabInput(surface_id surface) override;
    void ReleaseGrab() override;
    void SetFocus(surface_id surface) override;
    void SetClipboardText(const String& text) override;
    void GetClipboardText(std::function<void(bool ok, const String& text)> reply) override;
    // Owns the selection <name>_S<screen>, on a connection of its own (X11DisplayClaim), until
    // the backend goes. Call from one thread at a time.
    status_t ClaimDisplayName(const String& name, String* why) override;
    // Startup notification (X11StartupNotification.h), stamped with the latest input's time.
    std::unique_ptr<LaunchFeedback>
    BeginLaunchFeedback(const LaunchFeedbackRequest& request) override;
    void CompleteOwnLaunch(const OwnLaunch& launch, surface_id surface) override;

    // The X window of a surface (0 when unknown), for tests that look at it from outside.
    uint32_t GetWindowOf(surface_id surface) const;

private:
    class EventTranslator;
    friend class EventTranslator;

    // Runs `action` on the surface with the lock held, then sends what it queued.
    template <typename Action> void WithSurface(surface_id surface, Action action);
    void AskWindowManagerToActivate(uint32_t window); // with the lock held
    surface_id FindSurface(uint32_t window) const;    // takes the lock
    surface_id FindSurfaceLocked(uint32_t window) const;
    // Whether a mapped surface other than `except` covers a screen point; takes the lock.
    bool OtherSurfaceAt(surface_id except, const Point& screen) const;

    // Dock strips (X11DisplayLayout.cpp). Where a strip of `params` belongs now: along its
    // monitor's edge, beyond the other panels there. With the lock held.
    Rect DockFrameLocked(const SurfaceParams& params, const x11::X11Surface* surface) const;
    // Reads the monitors and the other panels again and moves the strips that no longer lie
    // where they belong; returns those moved. Event thread; takes the lock.
    std::vector<std::pair<surface_id, Rect>> RelayOut(const IPoint* newScreenSize);
    // A strip placed elsewhere than its window asked: the frame to tell it, once mapped.
    bool TakeDockPlacement(uint32_t window, surface_id* id, Rect* frame);
    std::unique_ptr<x11::X11Connection> connection;
    double scale = 1.0;
    std::string xsettings; // the XSETTINGS property's bytes, read once
    String iconThemeName;
    String themeName;
    std::unique_ptr<x11::X11EventLoop> loop;
    std::unique_ptr<x11::X11Keyboard> keyboard; // event thread only
    std::unique_ptr<x11::X11Clipboard> clipboard;
    std::unique_ptr<x11::X11DropTarget> dropTarget; // event thread only, but for Advertise
    std::unique_ptr<EventTranslator> translator;
    std::unique_ptr<x11::X11Monitors> monitorReader;
    std::unique_ptr<x11::X11EdgeDocks> edgeDocks;                        // event thread only
    std::map<std::string, std::unique_ptr<x11::X11DisplayClaim>> claims; // by name
    std::string connectName; // as given (host, screen and all), for the claim's connection

    mutable std::mutex lock;
    std::map<surface_id, std::unique_ptr<x11::X11Surface>> surfaces;
    std::map<uint32_t, surface_id> windows; // X window -> surface
    surface_id nextSurface = 1;
    bool started = false;
    IPoint screenSize;                      // follows the root window (RandR)
    std::vector<DisplayMonitor> monitors;   // follow RandR
    std::vector<x11::EdgeStrut> otherDocks; // what other panels reserve
    std::vector<uint32_t> applicationIcon;  // _NET_WM_ICON values of managed windows

    // The time of the last input event, for requests ICCCM wants timestamped (0: none yet).
    std::atomic<uint32_t> lastInputTime = 0;
};

} // namespace os
