// WatchedDisplay: a display backend passed through unchanged, except that its loss is also
// reported to the Dock, which then ends instead of running on without a screen.
//
// Threading: as the wrapped backend; `onLost` is called on the backend's event thread and
// must only signal (the Dock writes an eventfd).
#pragma once

#include <functional>
#include <memory>

#include "display/Backend.h"

// Stands between the window system and a real display backend and forwards in both directions.
// Calls from above go to `display`; input and window events from below arrive through the
// privately inherited DisplaySink and go on to `sink`. Surface ids pass untranslated, so an id
// from CreateSurface is the same one that later calls and events carry. The class has no lock of
// its own, so a forwarder runs on its caller's thread. A virtual function added to either base
// needs a forwarder here: if it has a default body, leaving it out still compiles and the call
// ends in the wrapper.
class WatchedDisplay : public os::DisplayBackend, private os::DisplaySink {
public:
    using LostHandler = std::function<void(const os::String& reason)>;

    // Takes ownership of `display`, which must not be null: the forwarders dereference it
    // unchecked.
    WatchedDisplay(std::unique_ptr<os::DisplayBackend> display, LostHandler onLost);

    // `sink` must be in place before the wrapped backend delivers its first event, because the
    // handlers below use it without a null check.
    void Start(os::DisplaySink* sink) override;
    // Leaves `sink` set, so an event delivered while the backend is stopping still has a receiver.
    void Stop() override { display->Stop(); }
    os::String GetDescription() const override { return display->GetDescription(); }
    os::IPoint GetScreenSize() const override { return display->GetScreenSize(); }
    double GetScale() const override { return display->GetScale(); }
    os::String GetIconThemeName() const override { return display->GetIconThemeName(); }
    os::String GetThemeName() const override { return display->GetThemeName(); }
    std::vector<os::DisplayMonitor> GetMonitors() const override { return display->GetMonitors(); }
    // An empty name has to stay empty: ClaimDisplay in main.cpp then takes the per-user headless
    // lock instead of one per socket.
    os::String GetSocketName() const override { return display->GetSocketName(); }
    // The status must come back unaltered, since ClaimDisplay treats E_EXISTS as a second Dock but
    // answers E_NOT_SUPPORTED by trying a lock file.
    os::status_t ClaimDisplayName(const os::String& name, os::String* why) override {
        return display->ClaimDisplayName(name, why);
    }
    os::surface_id CreateSurface(const os::SurfaceParams& surface) override {
        return display->CreateSurface(surface);
    }
    void DestroySurface(os::surface_id surface) override { display->DestroySurface(surface); }
    void ShowSurface(os::surface_id surface, bool show) override {
        display->ShowSurface(surface, show);
    }
    void SetSurfaceFrame(os::surface_id surface, const os::Rect& frame) override {
        display->SetSurfaceFrame(surface, frame);
    }
    void RaiseSurface(os::surface_id surface) override { display->RaiseSurface(surface); }
    void SetSurfaceTitle(os::surface_id surface, const os::String& title) override {
        display->SetSurfaceTitle(surface, title);
    }
    void SetApplicationIcon(os::Bitmap* icon) override { display->SetApplicationIcon(icon); }
    void Present(os::surface_id surface, os::Bitmap* backBuffer, const os::Rect& rect) override {
        display->Present(surface, backBuffer, rect);
    }
    void Sync() override { display->Sync(); }
    os::status_t GrabInput(os::surface_id surface) override { return display->GrabInput(surface); }
    void ReleaseGrab() override { display->ReleaseGrab(); }
    void SetFocus(os::surface_id surface) override { display->SetFocus(surface); }
    void SetClipboardText(const os::String& text) override { display->SetClipboardText(text); }
    // The reply goes from the wrapped backend straight to the caller, not through the sink
    // handlers.
    void GetClipboardText(std::function<void(bool, const os::String&)> reply) override {
        display->GetClipboardText(std::move(reply));
    }
    // Ownership goes to the caller; a null result is passed on as it is, and StartClickedLaunch
    // checks for it.
    std::unique_ptr<os::LaunchFeedback>
    BeginLaunchFeedback(const os::LaunchFeedbackRequest& request) override {
        return display->BeginLaunchFeedback(request);
    }
    void CompleteOwnLaunch(const os::OwnLaunch& launch, os::surface_id surface) override {
        display->CompleteOwnLaunch(launch, surface);
    }

private:
    // DisplaySink: everything goes on to the window system.
    void PointerMoved(os::surface_id s, const os::Point& p, uint32_t b) override {
        sink->PointerMoved(s, p, b);
    }
    void PointerLeft(os::surface_id s) override { sink->PointerLeft(s); }
    // The last four arguments share one type, so a swapped pair would still compile; keep their
    // order.
    void ButtonDown(os::surface_id s, const os::Point& p, uint32_t b, uint32_t bs, uint32_t q,
                    uint32_t t) override {
        sink->ButtonDown(s, p, b, bs, q, t);
    }
    void ButtonUp(os::surface_id s, const os::Point& p, uint32_t b, uint32_t bs, uint32_t q,
                  uint32_t t) override {
        sink->ButtonUp(s, p, b, bs, q, t);
    }
    void Wheel(os::surface_id s, const os::Point& p, const os::Point& d) override {
        sink->Wheel(s, p, d);
    }
    void KeyDown(os::surface_id s, const os::String& t, const os::String& r, uint32_t q) override {
        sink->KeyDown(s, t, r, q);
    }
    void KeyUp(os::surface_id s, const os::String& t, const os::String& r, uint32_t q) override {
        sink->KeyUp(s, t, r, q);
    }
    void CloseRequested(os::surface_id s) override { sink->CloseRequested(s); }
    void Exposed(os::surface_id s, const os::Rect& r) override { sink->Exposed(s, r); }
    void Configured(os::surface_id s, const os::Rect& f) override { sink->Configured(s, f); }
    void FocusChanged(os::surface_id s, bool f) override { sink->FocusChanged(s, f); }
    void FilesDropped(os::surface_id s, const os::Point& p,
                      const std::vector<os::String>& uris) override {
        sink->FilesDropped(s, p, uris);
    }
    // The one event not simply forwarded inline, as it has two receivers: `sink` and `onLost`.
    // With a handler like OpenDesktop's, the reason is stored under a lock and 1 is written to the
    // eventfd, which wakes WaitForEnd, and that returns status 1.
    void DisplayLost(const os::String& reason) override;

    std::unique_ptr<os::DisplayBackend> display;
    LostHandler onLost;
    os::DisplaySink* sink = nullptr; // observer: the window system
};
