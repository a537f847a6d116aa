// os::DisplayBackend: the small interface between the shared window system (os::Desktop,
// os::Window) and one display: headless (in memory), X11 or Wayland. Everything above it (hit
// testing, pointer transitions, focus, grabs, menus, painting) is shared, so every backend
// exercises the same paths.
//
// A backend owns surfaces: one per window, identified by a surface_id it hands out. It shows
// what a window presents from its CS_RGB32 back buffer and reports input through a
// DisplaySink, in screen coordinates.
//
// What a display may or may not offer (a scale, the desktop's themes, monitors, names to
// claim, watches of its windows) is asked through pure virtual methods too, each with the
// answer that means "not here": a backend declares every one of them, so one it has not
// thought of is a compile error, never a default answered silently.
//
// Threading:
// - Every DisplayBackend method may be called from any thread (window threads present and
//   move their surfaces concurrently); the backend synchronises internally. No method calls
//   back into the caller, except that the headless backend's input injection calls the sink
//   on the injecting thread.
// - The sink is called from the backend's own event thread (headless: the injecting thread),
//   one call at a time, never while the backend holds a lock a DisplayBackend method needs.
//   The sink only posts messages; it never calls back into the backend from a sink call.
// - After Stop() returns, the sink is not called again.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/Geometry.h"
#include "core/String.h"
#include "core/Types.h"
#include "display/TopLevelWatch.h"

namespace os {

class Bitmap;

using surface_id = uint32_t; // 0 is never a valid surface

// What kind of surface a window needs; exactly one kind is set.
enum : uint32_t {
    SURFACE_TOP_LEVEL = 0x0001,   // an ordinary window managed by the window manager
    SURFACE_POPUP = 0x0002,       // a menu: override-redirect, above everything, no frame
    SURFACE_DOCK_TOP = 0x0004,    // a dock strip along the top screen edge, with a strut
    SURFACE_DOCK_BOTTOM = 0x0008, // a dock strip along the bottom screen edge, with a strut
    SURFACE_KIND_MASK = 0x000f,
    // Modifiers for top-level surfaces.
    SURFACE_NO_BORDER = 0x0100,     // no title bar or frame
    SURFACE_NOT_RESIZABLE = 0x0200, // fixed size hints
    SURFACE_NO_FOCUS = 0x0400,      // never takes keyboard focus (input hint false)
    SURFACE_MODAL = 0x0800,
    SURFACE_DIALOG = 0x1000, // a dialog: transient for `parent` when there is one
};

struct SurfaceParams {
    Rect frame;       // screen coordinates, inclusive edges (width = frame.Width() + 1)
    String title;     // shown by the window manager
    String name;      // instance name (X11: first half of WM_CLASS), e.g. "dawnrun"
    String className; // class name (X11: second half of WM_CLASS), e.g. "Dock"
    uint32_t flags = SURFACE_TOP_LEVEL;
    int strut = 0;         // dock strips: pixels reserved along their edge (usually the height)
    surface_id parent = 0; // the surface that opened this one (dialogs, pop-ups), 0 when none
    Rect anchor; // pop-ups: the screen rectangle they open next to (the icon); invalid when none
    // Dock strips: the monitor (DisplayMonitor::name) they lie along. Empty, or a name the
    // display does not have: the primary monitor (Wayland: the compositor's choice).
    String monitor;
};

// One monitor: the part of the screen one physical screen shows.
struct DisplayMonitor {
    String name;          // as the display names it ("HDMI-1", "DP-2"); unique on the display
    Rect frame;           // screen coordinates, inclusive edges
    bool primary = false; // exactly one monitor of a display is the primary one
};

// The monitor called `name`, else the primary one, else the first; null when there is none.
const DisplayMonitor* FindMonitor(const std::vector<DisplayMonitor>& monitors, const String& name);
// The monitor holding `point`, else the one nearest to it; null when there is none.
const DisplayMonitor* MonitorAt(const std::vector<DisplayMonitor>& monitors, const Point& point);

// What kind of display it is, and the name the desktop knows it by: what tells one user's
// displays apart (one Dock runs on each).
enum class DisplayKind { Headless, X11, Wayland };
struct DisplayAddress {
    DisplayKind kind = DisplayKind::Headless;
    // X11: the display name as it was given ($DISPLAY, ":1"); Wayland: the compositor's
    // socket ("wayland-1"); headless: empty.
    String name;
};

// Receives the display's events. Positions are screen coordinates; `surface` is the surface
// the event belongs to (the one under the pointer, the grab holder, or the focused one), or 0
// when the pointer is over no surface of ours.
class DisplaySink {
public:
    virtual ~DisplaySink() = default;

    // `buttons` is the mask of buttons held after the event (MOUSE_BUT_* of core/InputCodes.h:
    // 1 primary, 2 secondary, 4 tertiary); `button` the one button that changed;
    // `qualifiers` the QUAL_* keys held at the click (Ctrl+click, Shift+click); `time` the
    // display's own timestamp of the press or release, in milliseconds of its clock (X11
    // server time, Wayland event time): it wraps around, and only the difference between
    // two of them means anything (see gui/DoubleClick.h).
    virtual void PointerMoved(surface_id surface, const Point& screen, uint32_t buttons) = 0;
    // The pointer left `surface` for something that is not ours (or left the screen).
    virtual void PointerLeft(surface_id surface) = 0;
    virtual void ButtonDown(surface_id surface, const Point& screen, uint32_t button,
                            uint32_t buttons, uint32_t qualifiers, uint32_t time) = 0;
    virtual void ButtonUp(surface_id surface, const Point& screen, uint32_t button,
                          uint32_t buttons, uint32_t qualifiers, uint32_t time) = 0;
    // delta.y > 0 scrolls down, delta.x > 0 right; one notch is 1.0.
    virtual void Wheel(surface_id surface, const Point& screen, const Point& delta) = 0;
    // `text`: the key's UTF-8 text, or a KEY_* name of core/InputCodes.h for keys without
    // text. `rawText`: the same for the key without Shift. `qualifiers`: QUAL_* of
    // core/InputCodes.h.
    virtual void KeyDown(surface_id surface, const String& text, const String& rawText,
                         uint32_t qualifiers) = 0;
    virtual void KeyUp(surface_id surface, const String& text, const String& rawText,
                       uint32_t qualifiers) = 0;
    // The user asked to close the window (window manager's close button).
    virtual void CloseRequested(surface_id surface) = 0;
    // The display lost the surface's pixels in `rect` (surface coordinates): present again.
    virtual void Exposed(surface_id surface, const Rect& rect) = 0;
    // The window manager moved or resized the surface; `frame` in screen coordinates.
    virtual void Configured(surface_id surface, const Rect& frame) = 0;
    // Keyboard focus changed, also when the change came from SetFocus() (echoes are harmless).
    virtual void FocusChanged(surface_id surface, bool focused) = 0;
    // The connection is gone; no further events come. `reason` is for the log.
    virtual void DisplayLost(const String& reason) = 0;
    // Another program's drag ended with a drop of files (or other URIs) on `surface` at
    // `screen`: the URIs as the drag source gave them, usually file:// ones.
    virtual void FilesDropped(surface_id surface, const Point& screen,
                              const std::vector<String>& uris) = 0;
};

// --- Launch feedback ----------------------------------------------------------------------
// What the desktop is told about a program started from a click, so that it can show that the
// program is on its way and give its first window the focus the click asked for.

// The program a click starts. Empty fields are left out of what the desktop is told.
struct LaunchFeedbackRequest {
    String name;            // what the user knows it by: the entry's name
    String icon;            // an icon name or file
    String binary;          // the program's file name
    String wmClass;         // the WM_CLASS its window will have, when known
    String appId;           // its desktop ID without ".desktop", else the program's file name
    surface_id surface = 0; // the surface that was clicked (the strip)
};

// One launch's feedback, from the click until the program's window shows or the wait for it
// is given up. Destroying it ends the feedback as End() does. Any thread may use it; the
// backend outlives it.
class LaunchFeedback {
public:
    virtual ~LaunchFeedback() = default;
    // NAME=VALUE settings the program is to be started with (DESKTOP_STARTUP_ID,
    // XDG_ACTIVATION_TOKEN); fixed once made.
    const std::vector<String>& GetEnvironment() const { return environment; }
    // The program's window has shown, or it will not come: the desktop stops showing the
    // launch. Ending twice is harmless.
    virtual void End() = 0;

protected:
    std::vector<String> environment;
};

// What this process was started with by whoever launched it, taken out of the environment so
// that no program it starts inherits a launch that is not its own.
struct OwnLaunch {
    String startupId;       // DESKTOP_STARTUP_ID, empty when none
    String activationToken; // XDG_ACTIVATION_TOKEN, empty when none
};
// Reads and removes both variables. Call before any thread is started: changing the
// environment races with every reader of it.
OwnLaunch TakeOwnLaunch();

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    // Starts delivering events to `sink` (an observer that outlives Stop()). Throws
    // std::runtime_error when the display cannot be used.
    virtual void Start(DisplaySink* sink) = 0;
    // Stops the event thread and waits for it; surfaces still alive are destroyed.
    virtual void Stop() = 0;
    // A one-line description for logs, e.g. "headless 1280x800" or "X11 display :0"; never
    // parsed: what kind of display it is, is GetAddress()'s to say.
    virtual String GetDescription() const = 0;
    // What kind of display this is and the name it goes by; fixed from the backend's making.
    virtual DisplayAddress GetAddress() const = 0;
    virtual IPoint GetScreenSize() const = 0;
    // How many of the display's pixels the desktop wants for one pixel of an ordinary screen:
    // 1 there, 2 where the desktop's settings ask for everything twice as large (X11: Xft.dpi
    // 192 or GDK_SCALE=2; Wayland: the output's scale). Fixed from Start() on; the screen
    // size, surface frames, input positions and back buffers stay in the display's own
    // pixels, and the window system above multiplies by it. See display/DesktopScale.h.
    // A backend that cannot tell draws as on an ordinary screen (1).
    virtual double GetScale() const = 0;
    // The icon theme the desktop's settings name (X11: XSETTINGS Net/IconThemeName); empty
    // when they name none or the display has no such settings. Fixed from Start() on.
    virtual String GetIconThemeName() const = 0;
    // The theme the desktop's settings name for its widgets (X11: XSETTINGS Net/ThemeName,
    // such as "Adwaita-dark"); empty when they name none. Fixed from Start() on.
    virtual String GetThemeName() const = 0;

    // Surfaces. A new surface is hidden. CreateSurface returns 0 on failure.
    virtual surface_id CreateSurface(const SurfaceParams& params) = 0;
    virtual void DestroySurface(surface_id surface) = 0;
    virtual void ShowSurface(surface_id surface, bool show) = 0; // showing also raises
    // New frame in screen coordinates (inclusive edges); moves and resizes in one step.
    virtual void SetSurfaceFrame(surface_id surface, const Rect& frame) = 0;
    virtual void RaiseSurface(surface_id surface) = 0;
    virtual void SetSurfaceTitle(surface_id surface, const String& title) = 0;
    // The picture window managers show for the application's managed windows (title bars,
    // task lists), from now on and on those already made. The pixels (CS_RGB32 or CS_RGBA32)
    // are copied under the bitmap's raster lock; null takes the icon away. A display
    // without such pictures ignores it.
    virtual void SetApplicationIcon(Bitmap* icon) = 0;

    // Shows `rect` (surface coordinates, inclusive edges, clipped to the bitmap) of the
    // window's CS_RGB32 back buffer. The pixels are copied before the call returns; the
    // backend takes the bitmap's raster lock while it reads.
    virtual void Present(surface_id surface, Bitmap* backBuffer, const Rect& rect) = 0;
    // Returns once the display has processed every earlier request.
    virtual void Sync() = 0;

    // Pointer and keyboard grab for a pop-up: until ReleaseGrab() every pointer and key event
    // goes to `surface`. E_WOULD_BLOCK: another client holds a grab now; try again shortly.
    virtual status_t GrabInput(surface_id surface) = 0;
    virtual void ReleaseGrab() = 0;
    // Asks for keyboard focus; FocusChanged reports the outcome.
    virtual void SetFocus(surface_id surface) = 0;

    // The socket of a display whose names cannot be claimed but of which a user may run
    // several (a Wayland compositor's): what tells them apart. Empty for the others.
    String GetSocketName() const {
        DisplayAddress address = GetAddress();
        return address.kind == DisplayKind::Wayland ? address.name : String();
    }
    // Claims `name` on this display for this process, for as long as the backend lives, so
    // that a second copy of a program on the same display can tell that the first runs.
    // OK: claimed. E_EXISTS: another client holds it (`why` says who). E_NOT_SUPPORTED: the
    // display has no such names (headless, Wayland); E_ERROR: it failed (`why`).
    virtual status_t ClaimDisplayName(const String& name, String* why) = 0;

    // Watches of the top-level windows that appear on the display, for waits on a program's
    // first window; null when the display has none to watch (headless). The watcher may be
    // kept, and used from any thread, after the backend has gone.
    virtual std::shared_ptr<TopLevelWatcher> GetTopLevelWatcher() const = 0;

    // Clipboard text. The reply may come later, on the backend's thread; it gets false
    // and an empty text when the clipboard holds no text.
    virtual void SetClipboardText(const String& text) = 0;
    virtual void GetClipboardText(std::function<void(bool ok, const String& text)> reply) = 0;

    // The monitors the screen is shown on, in the display's pixels. They change while the
    // display runs (a monitor plugged in or taken away): ask again rather than keep them.
    // A display that tells none has WholeScreenMonitor().
    virtual std::vector<DisplayMonitor> GetMonitors() const = 0;

    // --- Launch feedback -------------------------------------------------------------------
    // Feedback for a program that the user's latest click (the display's latest input event)
    // starts now; null where the display gives none (headless, a compositor without
    // activation).
    virtual std::unique_ptr<LaunchFeedback> BeginLaunchFeedback(const LaunchFeedbackRequest&) = 0;
    // Ends the launch that started this process, now that `surface`, its first window, is
    // shown: X11 names the startup id on the window and tells the launcher it is complete;
    // Wayland activates the surface with the token. Nothing where the display has no launches.
    virtual void CompleteOwnLaunch(const OwnLaunch& launch, surface_id surface) = 0;
};

// One primary monitor, named "", covering a whole screen of `size`.
std::vector<DisplayMonitor> WholeScreenMonitor(const IPoint& size);

// The display the user asked for (dawnrun-dock --display).
enum class DisplayChoice { Automatic, Headless, X11, Wayland };

// Opens the display to use. Automatic: Wayland when $WAYLAND_DISPLAY is set, else X11 on
// $DISPLAY. A compositor without the layer shell (or none answering) is passed over for X11
// (XWayland) when $DISPLAY is set. A display that cannot be reached is an error, never a
// reason to go headless: OpenDisplay throws std::runtime_error saying why in one line, as it
// does when an explicit X11 or Wayland choice cannot be used. `description`, when given,
// receives the chosen backend's description (and why a display was passed over). Never
// returns null.
std::unique_ptr<DisplayBackend> OpenDisplay(DisplayChoice choice, String* description = nullptr);
// The same with DisplayChoice::Headless when `forceHeadless`, else Automatic.
std::unique_ptr<DisplayBackend> OpenDisplay(bool forceHeadless, String* description = nullptr);

} // namespace os
