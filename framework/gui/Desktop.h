// os::Desktop: the process-wide window system over one display backend.
//
// It keeps the windows in stacking order, the active (keyboard-focused) window and the
// pop-up that holds the input grab, and turns the backend's events into messages posted to
// the right window: pointer events to the grab holder, else to the window that got the press
// while a button is held, else to the window under the pointer; keys to the grab holder,
// else to the active window. The window then routes them to its views on its own thread.
//
// Scale: the window system counts in the pixels of an ordinary screen. On a desktop that asks
// for everything larger (DisplayBackend::GetScale) it turns the display's pixels into those on
// the way in (screen size, input positions, window manager moves, exposures); windows turn
// theirs into the display's on the way out. So every window, menu and font grows with the
// desktop, and code above the window system never sees the difference.
//
// Threading: every method may be called from any thread. The desktop never calls a window's
// code directly; it only posts messages, through messengers, so a window that is going away
// is never touched. Whoever starts the program (the Dock, a test fixture) chooses the display
// and starts the desktop on it before the first window; none is started behind its back.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Messenger.h"
#include "display/Backend.h"
#include "graphics/Palette.h"
#include "graphics/PixelScale.h"

namespace os {

class Bitmap;
class DesktopColours;
class HeadlessDisplay;
class Window;

class Desktop : private DisplaySink {
public:
    // Told when the display is gone (a backend tells it once), after every window was asked
    // to close: on the backend's event thread, so it must only signal (the Dock then ends
    // instead of running on without a screen).
    using DisplayLostHook = std::function<void(const String& reason)>;

    // Starts the window system on `backend` (started here). Throws std::logic_error when a
    // desktop is already running, and what the backend's Start() throws.
    static void Initialize(std::unique_ptr<DisplayBackend> backend,
                           DisplayLostHook onLost = nullptr);
    // Ends every window (without asking OkToQuit), waits up to `timeout` for them, stops
    // the backend. No other thread may use the window system meanwhile.
    static void Shutdown(bigtime_t timeout = 5000000);
    static bool IsInitialized();
    // The running desktop. Throws std::logic_error when none was started.
    static Desktop& Get();
    // The running desktop's backend when it is the headless one, else null (also when none
    // is running).
    static HeadlessDisplay* GetHeadless();
    // For tests and tools without a screen: starts a desktop on a headless display unless
    // one is running, and returns the running one's headless backend (null when it is
    // another backend).
    static HeadlessDisplay* StartHeadless();

    DisplayBackend* GetBackend() const { return backend.get(); }
    // The application's picture for its managed windows (see DisplayBackend); the pixels
    // are copied. Set once, by whoever owns the application's resources.
    void SetApplicationIcon(Bitmap* icon) { backend->SetApplicationIcon(icon); }
    // The display's pixels per pixel of the window system; fixed while the desktop runs.
    PixelScale GetScale() const { return scale; }
    IPoint GetScreenSize() const; // in the window system's pixels
    Rect GetScreenFrame() const;  // (0, 0) - (width - 1, height - 1)
    // The display's monitors, in the window system's pixels (see DisplayBackend::GetMonitors).
    std::vector<DisplayMonitor> GetMonitors() const;
    // The monitor the application lives on: the strip's (dawnrun-dock --monitor), where its
    // windows are centred. Empty, or a monitor that is not there (any more): the primary one.
    void SetHomeMonitor(const String& name);
    String GetHomeMonitor() const;
    Rect GetHomeMonitorFrame() const;
    // The monitor a pop-up opening at `point`, or next to a valid `anchor`, stays on.
    Rect GetPopupMonitorFrame(const Point& point, const Rect& anchor) const;

    // Observers; a window may go away at any time after the call, so lock it (and check
    // that it is still listed) before use, or use it only while it cannot quit.
    std::vector<Window*> GetWindows() const; // bottom first
    // Addresses of every window, safe to send to whatever has become of them since.
    std::vector<Messenger> GetWindowMessengers() const;
    Window* FindWindow(const String& name) const;
    Window* GetActiveWindow() const;
    Window* GetGrabWindow() const;

    // Colours: follows the desktop's light or dark preference (gui/DesktopColours.h) and
    // repaints every window when it changes. Initialize starts it on every display but the
    // headless one, whose windows keep the light scheme unless a test asks; asking again
    // does nothing. Shutdown ends it and goes back to the light scheme.
    void FollowDesktopColours();
    // Waits until `scheme` is the scheme the desktop's preference chose last, or the
    // timeout passes (false, also when the desktop does not follow it). Tests use it before
    // WaitIdle, which then sees the windows repainted.
    bool WaitForColorScheme(ColorScheme scheme, bigtime_t timeout);

    // Waits until every window has handled every message posted to it so far, including
    // those that handling them posted, or until `timeout` passed (E_TIMED_OUT). Tests use it
    // after injecting input; it never sleeps.
    status_t WaitIdle(bigtime_t timeout = 5000000);

    // --- For os::Window ------------------------------------------------------------------
    surface_id AddWindow(Window* window, const SurfaceParams& params);
    void RemoveWindow(Window* window);              // from the window's destructor
    void NoteStarted(Window* window, bool started); // its thread runs: it can quit by itself
    void RaiseWindow(Window* window);
    void SetActiveWindow(Window* window, bool active); // on the window's thread
    // The window was shown or hidden. Hidden while it had the keyboard (a requester that
    // chose, an alert answered), it hands the keyboard back to the window of this program
    // that had it before, as a window manager would: with no window manager, or one that
    // gives the focus to nobody, the keys would otherwise go nowhere.
    void NoteShown(Window* window, bool shown);
    status_t GrabInput(Window* popup); // E_WOULD_BLOCK: retry later
    void ReleaseGrab(Window* popup);
    void NoteDispatched(); // a window began or ended a message (WaitIdle's progress count)
    void NoteSynced(void* barrier, Window* window);
    void NoteCloseHandled(Window* window); // the next close request is queued again

private:
    struct Entry {
        Window* window; // observer: used only as a key, never dereferenced here
        surface_id surface;
        Messenger messenger;
        String name;
        bool focusable;
        bool started;
        bool closeQueued = false; // a close request waits in its port: one is enough
        bool shown = false;
        bool strip = false; // a dock strip: it never takes the keyboard back by itself
    };
    struct Barrier;

    Desktop(std::unique_ptr<DisplayBackend> backend, DisplayLostHook onLost);
    ~Desktop() override;

    // DisplaySink, called on the backend's thread.
    void PointerMoved(surface_id surface, const Point& screen, uint32_t buttons) override;
    void PointerLeft(surface_id surface) override;
    void ButtonDown(surface_id surface, const Point& screen, uint32_t button, uint32_t buttons,
                    uint32_t qualifiers, uint32_t time) override;
    void ButtonUp(surface_id surface, const Point& screen, uint32_t button, uint32_t buttons,
                  uint32_t qualifiers, uint32_t time) override;
    void Wheel(surface_id surface, const Point& screen, const Point& delta) override;
    void KeyDown(surface_id surface, const String& text, const String& rawText,
                 uint32_t qualifiers) override;
    void KeyUp(surface_id surface, const String& text, const String& rawText,
               uint32_t qualifiers) override;
    void CloseRequested(surface_id surface) override;
    void FilesDropped(surface_id surface, const Point& screen,
                      const std::vector<String>& uris) override;
    void Exposed(surface_id surface, const Rect& rect) override;
    void Configured(surface_id surface, const Rect& frame) override;
    void FocusChanged(surface_id surface, bool focused) override;
    void DisplayLost(const String& reason) override;

    // Routing helpers; all take `lock`.
    const Entry* FindEntry(surface_id surface) const;
    const Entry* FindEntry(const Window* window) const;
    Messenger PointerTarget(surface_id surface, bool press, bool release);
    Messenger KeyTarget() const;
    Messenger MessengerFor(surface_id surface) const;
    void RequestClose(surface_id surface);
    void UseColorScheme(ColorScheme scheme); // on the bus thread, or when following begins
    void Send(const Messenger& to, const Message& message);
    // The one bookkeeping of the active window, for a click, the display's focus and the
    // window's own request: makes the entry's window the active one (or, with `active`
    // false, no longer the active one, when it is). Takes `lock` held; the caller tells the
    // windows afterwards, outside it (SendActivation).
    struct Activation {
        Messenger lost, gained;
        surface_id surface = 0; // the gaining window's
    };
    Activation ChangeActiveLocked(const Entry* entry, bool active);
    void SendActivation(const Messenger& lost, const Messenger& gained);

    std::unique_ptr<DisplayBackend> backend;
    DisplayLostHook onLost; // set before the backend starts delivering events
    PixelScale scale;       // set before the backend starts delivering events
    mutable std::mutex lock;
    String homeMonitor;              // guarded by `lock`
    std::condition_variable changed; // windows removed, barriers passed
    std::vector<Entry> windows;      // stacking order, bottom first
    Window* activeWindow = nullptr;  // observers
    std::vector<Window*> activated;  // observers: each window once, the last active last
    Window* grabWindow = nullptr;
    Window* pressWindow = nullptr;   // got the press while a button is held
    Window* pointerWindow = nullptr; // got the last pointer event
    std::vector<Barrier*> barriers;  // WaitIdle rounds in progress
    uint64_t dispatched = 0;
    std::mutex coloursLock;                  // taken before `lock`, never after it
    std::unique_ptr<DesktopColours> colours; // guarded by coloursLock
};

} // namespace os
