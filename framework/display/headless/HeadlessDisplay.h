// os::HeadlessDisplay: a display in memory, for tests and for machines without a screen.
//
// Each surface keeps what was presented to it; screenshots composite the visible surfaces in
// stacking order (pop-ups above everything else). Input is injected in screen coordinates
// and routed exactly as an X server routes it (an active grab, else the implicit grab of a
// held button, else the topmost surface under the pointer; keys to the grab or the focused
// surface) before it reaches the sink, so the window system above cannot tell the difference.
//
// Threading: every method may be called from any thread. Injection calls the sink on the
// injecting thread, one event at a time; the sink only posts messages, so an injection
// returns before the event has been handled (see Desktop::WaitIdle).
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "display/Backend.h"
#include "graphics/Bitmap.h"

namespace os {

class HeadlessDisplay : public DisplayBackend {
public:
    static constexpr IPoint DEFAULT_SCREEN_SIZE{1280, 800};

    // `scale`: what GetScale() reports, so tests can draw as on a HiDPI screen.
    explicit HeadlessDisplay(const IPoint& screenSize = DEFAULT_SCREEN_SIZE, double scale = 1.0);
    ~HeadlessDisplay() override;

    // --- DisplayBackend ------------------------------------------------------------------
    void Start(DisplaySink* sink) override;
    void Stop() override;
    String GetDescription() const override;
    DisplayAddress GetAddress() const override { return {DisplayKind::Headless, ""}; }
    IPoint GetScreenSize() const override;
    double GetScale() const override { return scale; }
    // Those of SetMonitors, or the default single monitor over the whole screen.
    std::vector<DisplayMonitor> GetMonitors() const override;
    surface_id CreateSurface(const SurfaceParams& params) override;
    void DestroySurface(surface_id surface) override;
    void ShowSurface(surface_id surface, bool show) override;
    void SetSurfaceFrame(surface_id surface, const Rect& frame) override;
    void RaiseSurface(surface_id surface) override;
    void SetSurfaceTitle(surface_id surface, const String& title) override;
    void Present(surface_id surface, Bitmap* backBuffer, const Rect& rect) override;
    void Sync() override {}
    status_t GrabInput(surface_id surface) override;
    void ReleaseGrab() override;
    void SetFocus(surface_id surface) override;
    void SetClipboardText(const String& text) override;
    void GetClipboardText(std::function<void(bool ok, const String& text)> reply) override;
    // Memory has no desktop settings, names to claim, window manager or windows of others.
    String GetIconThemeName() const override { return ""; }
    String GetThemeName() const override { return ""; }
    void SetApplicationIcon(Bitmap*) override {}
    status_t ClaimDisplayName(const String&, String*) override { return E_NOT_SUPPORTED; }
    std::shared_ptr<TopLevelWatcher> GetTopLevelWatcher() const override { return nullptr; }
    // Nothing is shown to the user, so no launch has feedback.
    std::unique_ptr<LaunchFeedback> BeginLaunchFeedback(const LaunchFeedbackRequest&) override {
        return nullptr;
    }
    void CompleteOwnLaunch(const OwnLaunch&, surface_id) override {}

    // --- Screen --------------------------------------------------------------------------
    void SetScreenSize(const IPoint& size);
    // The monitors GetMonitors() reports from now on; empty: the one over the whole screen.
    // Surfaces stay where they are, as nothing places them here.
    void SetMonitors(const std::vector<DisplayMonitor>& monitors);
    // Another client's grab: while held, GrabInput fails with E_WOULD_BLOCK.
    void SetForeignGrab(bool held);

    // --- Input injection (screen coordinates) --------------------------------------------
    void MovePointer(const Point& screen);
    void PressButton(uint32_t button); // at the pointer; MOUSE_BUT_* value
    void ReleaseButton(uint32_t button);
    void Click(const Point& screen, uint32_t button = 1); // move, press, release
    // The timestamp injected presses and releases carry (milliseconds, as an X server's):
    // by default the monotonic clock's when they are injected; after this call `time`,
    // until it is called again (nullopt: the monotonic clock again). Tests of double clicks
    // set it, so that the gap between two presses is the one they mean, however long the
    // machine takes to handle them.
    void SetButtonTime(std::optional<uint32_t> time);
    void Wheel(const Point& delta);
    void KeyDown(const String& text, uint32_t qualifiers = 0, const String& rawText = "");
    void KeyUp(const String& text, uint32_t qualifiers = 0, const String& rawText = "");
    void PressKey(const String& text, uint32_t qualifiers = 0); // down and up
    void TypeText(const String& utf8);                          // one key press per character
    void RequestClose(surface_id surface);                      // the window manager's close button
    // Another program drops `uris` at `screen`, onto the topmost surface there.
    void DropFiles(const Point& screen, const std::vector<String>& uris);
    void LoseDisplay(const String& reason);
    Point GetPointerPosition() const;
    uint32_t GetButtons() const;

    // --- Inspection ----------------------------------------------------------------------
    // The whole screen: the background with the visible surfaces composited in order.
    std::unique_ptr<Bitmap> Screenshot() const;
    // What one surface presented (its full size); null for an unknown surface.
    std::unique_ptr<Bitmap> Screenshot(surface_id surface) const;
    status_t WriteScreenshot(const String& path) const;
    status_t WriteScreenshot(surface_id surface, const String& path) const;
    // The rectangles presented to a surface since the last call (surface coordinates).
    std::vector<Rect> TakePresented(surface_id surface);
    std::vector<surface_id> GetStacking() const; // visible surfaces, bottom first
    bool IsShown(surface_id surface) const;
    Rect GetSurfaceFrame(surface_id surface) const; // invalid for an unknown surface
    SurfaceParams GetSurfaceParams(surface_id surface) const;
    surface_id GetGrab() const;
    surface_id GetFocus() const;
    surface_id SurfaceAt(const Point& screen) const; // topmost visible, or 0
    // Wait, up to `timeout` microseconds, until `surface` holds the grab or is destroyed;
    // false on timeout. For tests of things that happen on a timer.
    bool WaitForGrab(surface_id surface, bigtime_t timeout);
    // Wait, up to `timeout` microseconds, until some surface holds the grab (a pop-up opened
    // by input whose handling runs on other threads); false on timeout.
    bool WaitForAnyGrab(bigtime_t timeout);
    bool WaitUntilDestroyed(surface_id surface, bigtime_t timeout);

    static constexpr uint32_t BACKGROUND_PIXEL = 0xff3c4650; // the empty desktop

private:
    void InjectButton(bool down, uint32_t button);
    void InjectKey(bool down, const String& text, uint32_t qualifiers, const String& rawText);
    struct Surface {
        SurfaceParams params;
        std::unique_ptr<Bitmap> pixels;
        bool shown = false;
        std::vector<Rect> presented;
    };
    struct Target {
        surface_id surface = 0;
        DisplaySink* sink = nullptr;
    };
    Target PointerTarget() const;
    Target KeyTarget() const;
    surface_id SurfaceAtLocked(const Point& screen) const;
    void Restack(surface_id surface); // moves to the top of its layer
    static int Layer(const SurfaceParams& params);

    mutable std::mutex lock;
    std::condition_variable changed; // grabs taken and released, surfaces destroyed
    std::mutex injectLock;           // one injected event at a time reaches the sink
    DisplaySink* sink = nullptr;
    IPoint screenSize;
    std::vector<DisplayMonitor> monitors; // empty: the default one
    const double scale;
    std::map<surface_id, Surface> surfaces;
    std::vector<surface_id> stacking; // bottom first, all surfaces (shown or not)
    surface_id nextSurface = 1;
    surface_id grab = 0;
    surface_id implicitGrab = 0; // the surface that got the press while buttons are held
    surface_id focus = 0;
    surface_id lastUnderPointer = 0;
    bool foreignGrab = false;
    Point pointer;
    uint32_t buttons = 0;
    // The keys held as the last injected key event left them (KeyDown("", QUAL_CTRL) presses
    // Ctrl, KeyUp("", 0) lets it go); clicks carry them, as a real display's do.
    uint32_t heldQualifiers = 0;
    std::optional<uint32_t> buttonTime; // what SetButtonTime gave, if it was called
    String clipboard;
    bool hasClipboard = false;
};

} // namespace os
