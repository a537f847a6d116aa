/*
 * Connects to an X server, keeps a table of surfaces and their windows, and carries out display
 * requests on the calling thread while an event loop delivers incoming events to a translator.
 * Most surface calls follow one path: lock, look up the id, queue X requests, flush, unlock, wake
 * the loop. Construction reads scale, themes, monitors and panels, but events flow only after
 * Start(), which creates the translator. Stop() ends the loop before it drops the surfaces and the
 * translator that the callbacks use.
 */
#include "display/x11/X11Display.h"

#include <stdexcept>

#include "display/DesktopScale.h"
#include "display/XSettings.h"
#include "display/x11/X11Clipboard.h"
#include "display/x11/X11Connection.h"
#include "display/x11/X11DisplayClaim.h"
#include "display/x11/X11DropTarget.h"
#include "display/x11/X11EdgeDocks.h"
#include "display/x11/X11EventLoop.h"
#include "display/x11/X11EventTranslator.h"
#include "display/x11/X11Icon.h"
#include "display/x11/X11Keyboard.h"
#include "display/x11/X11Monitors.h"
#include "display/x11/X11Resources.h"
#include "display/x11/X11StartupNotification.h"
#include "display/x11/X11Surface.h"
#include "display/x11/X11XSettings.h"

namespace os {

using namespace x11;

namespace {

constexpr uint32_t GRAB_EVENTS = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                 XCB_EVENT_MASK_LEAVE_WINDOW;

// The root's own events: a ConfigureNotify tells of a new screen size (RandR resizes the
// root window); a PropertyNotify of _NET_CLIENT_LIST of panels that come and go.
constexpr uint32_t ROOT_EVENTS = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// These two statuses mean another client is in the way for now, so a retry can succeed. Others,
// such as a window that is not viewable, are reported as plain errors.
bool IsBusy(uint8_t grabStatus) {
    return grabStatus == XCB_GRAB_STATUS_ALREADY_GRABBED || grabStatus == XCB_GRAB_STATUS_FROZEN;
}

// Remembers which display was chosen so that a claim's separate connection goes to the same one.
// getenv() may return null, from which a std::string must not be built, hence the empty string.
std::string NameToConnect(const char* displayName) {
    const char* name = displayName ? displayName : getenv("DISPLAY");
    return name ? name : "";
}

} // namespace

// Members are initialised in the order the header declares them: connection comes before the
// values read through it, and xsettings before the two names found in it. Reordering those fields
// would read uninitialised members.
X11Display::X11Display(const char* displayName)
    : connection(std::make_unique<X11Connection>(displayName)),
      scale(ChooseDisplayScaleFromEnvironment(FindXftDpi(ReadResourceDatabase(*connection)))),
      xsettings(ReadXSettings(*connection)),
      iconThemeName(FindXSettingString(xsettings, XSETTING_ICON_THEME).value_or("")),
      themeName(FindXSettingString(xsettings, XSETTING_THEME).value_or("")),
      connectName(NameToConnect(displayName)) {
    X11EventLoop::Callbacks callbacks;
    // The callbacks look up translator and clipboard when they run, not now: both are still null
    // here. The loop must not run them before Start() has created the translator.
    callbacks.event = [this](const xcb_generic_event_t& event) { translator->Handle(event); };
    callbacks.idle = [this] { translator->QueueEmpty(); };
    callbacks.lost = [this] { translator->Lost(); };
    callbacks.timer = [this] { clipboard->TimerExpired(); };
    loop = std::make_unique<X11EventLoop>(connection->Get(), std::move(callbacks));
    keyboard = std::make_unique<X11Keyboard>(connection->Get());
    // The clipboard keeps references to the connection and the loop. The header declares it after
    // both, so it is destroyed before them.
    clipboard = std::make_unique<X11Clipboard>(*connection, *loop);
    dropTarget = std::make_unique<X11DropTarget>(*connection);
    const xcb_screen_t& screen = connection->GetScreen();
    screenSize = {screen.width_in_pixels, screen.height_in_pixels};
    // Selected before the first reading, so a change in between is an event.
    xcb_change_window_attributes(connection->Get(), connection->GetRoot(), XCB_CW_EVENT_MASK,
                                 &ROOT_EVENTS);
    monitorReader = std::make_unique<X11Monitors>(*connection);
    // The predicate tells our own windows from other panels. It takes the lock through
    // FindSurface(), so code that may call it must not hold the lock already.
    edgeDocks = std::make_unique<X11EdgeDocks>(
        *connection, [this](xcb_window_t window) { return FindSurface(window) != 0; });
    edgeDocks->Rescan();
    // No surface exists yet, so no strip can move and the result is ignored. This call is for the
    // first reading of monitors and panels, which placing a dock strip depends on.
    RelayOut(nullptr);
    xcb_flush(connection->Get());
}

// The loop's callbacks point into this object, so the loop has to end before any member is
// destroyed. After an earlier Stop(), or without a Start(), this does nothing.
X11Display::~X11Display() {
    Stop();
}

void X11Display::Start(DisplaySink* sink) {
    std::lock_guard guard(lock);
    if (started)
        throw std::logic_error("the X11 display is already started");
    if (connection->HasError())
        throw std::runtime_error("the X11 connection has failed");
    // Must precede loop->Start(), since the first event already dereferences the translator. Both
    // failure checks come earlier, so a throwing Start() changes nothing.
    translator = std::make_unique<EventTranslator>(*this, sink);
    started = true;
    loop->Start();
}

void X11Display::Stop() {
    {
        std::lock_guard guard(lock);
        if (!started)
            return;
        // Clearing the flag under the lock lets one caller do the teardown; a second Stop()
        // returns at once, possibly before the first has finished.
        started = false;
    }
    // Called without the lock: a handler on the event thread may need it to finish, and waiting
    // for that thread while holding it could deadlock.
    loop->Stop();
    // With the loop stopped, no event can complete a clipboard request any more. The reply
    // functions run without the display's lock, so they may call methods that take it.
    clipboard->FailPending();
    std::lock_guard guard(lock);
    surfaces.clear();
    windows.clear();
    xcb_flush(connection->Get());
    translator.reset();
}

String X11Display::GetDescription() const {
    return "X11 display " + String(connection->GetDisplayName());
}

IPoint X11Display::GetScreenSize() const {
    std::lock_guard guard(lock);
    return screenSize;
}

// Returns 0 on a failed connection; real ids count up from 1, so 0 can stand for no surface.
surface_id X11Display::CreateSurface(const SurfaceParams& params) {
    surface_id id;
    {
        std::lock_guard guard(lock);
        if (connection->HasError())
            return 0;
        id = nextSurface++;
        auto parent = surfaces.find(params.parent);
        // An unknown or already destroyed parent is not an error: the window is created with
        // parent 0.
        xcb_window_t parentWindow = parent == surfaces.end() ? 0 : parent->second->GetWindow();
        bool dock = params.flags & (SURFACE_DOCK_TOP | SURFACE_DOCK_BOTTOM);
        SurfaceParams placed = params;
        if (dock)
            placed.frame = DockFrameLocked(params, nullptr);
        auto surface =
            std::make_unique<X11Surface>(*connection, placed, parentWindow, applicationIcon);
        // Records that a strip did not get the frame it asked for, say because another panel holds
        // that edge, so its window can be told the real frame once mapped.
        if (dock && placed.frame != params.frame)
            surface->NotePlacedElsewhere();
        // The Dock's strip takes drops of programs onto its icons.
        if (params.flags & (SURFACE_DOCK_TOP | SURFACE_DOCK_BOTTOM))
            dropTarget->Advertise(surface->GetWindow());
        // Has to come before the next line, which moves `surface` away and leaves it null. Both
        // maps change under one lock, so a window found in one has its surface in the other.
        windows[surface->GetWindow()] = id;
        surfaces[id] = std::move(surface);
        xcb_flush(connection->Get());
    }
    // While sending or waiting for a reply, xcb may read events into its own queue, where a loop
    // sleeping on the socket would not notice them.
    loop->Wake();
    return id;
}

void X11Display::DestroySurface(surface_id id) {
    {
        std::lock_guard guard(lock);
        auto it = surfaces.find(id);
        if (it == surfaces.end())
            return;
        windows.erase(it->second->GetWindow());
        surfaces.erase(it);
        xcb_flush(connection->Get());
    }
    loop->Wake();
}

// Unknown ids and a failed connection are skipped silently. The action runs before this returns,
// so callers may capture their arguments by reference. It must not call anything that takes the
// lock, such as GetWindowOf(), because std::mutex is not recursive.
template <typename Action> void X11Display::WithSurface(surface_id id, Action action) {
    {
        std::lock_guard guard(lock);
        auto it = surfaces.find(id);
        if (it == surfaces.end() || connection->HasError())
            return;
        action(*it->second);
        xcb_flush(connection->Get());
    }
    loop->Wake();
}

void X11Display::ShowSurface(surface_id id, bool show) {
    WithSurface(id, [show](X11Surface& surface) { surface.Show(show); });
}

void X11Display::SetSurfaceFrame(surface_id id, const Rect& frame) {
    WithSurface(id, [&frame](X11Surface& surface) { surface.SetFrame(frame); });
}

void X11Display::RaiseSurface(surface_id id) {
    WithSurface(id, [](X11Surface& surface) { surface.Raise(); });
}

void X11Display::SetSurfaceTitle(surface_id id, const String& title) {
    WithSurface(id, [&title](X11Surface& surface) { surface.SetTitle(title); });
}

void X11Display::SetApplicationIcon(Bitmap* icon) {
    // The conversion is done before locking, so other threads need not wait for it.
    std::vector<uint32_t> values = IconValues(icon);
    {
        std::lock_guard guard(lock);
        // Stored even when the connection has failed or no surface exists; CreateSurface() passes
        // it to each later window.
        applicationIcon = std::move(values);
        if (connection->HasError())
            return;
        for (const auto& [id, surface] : surfaces) {
            if (surface->IsManaged())
                surface->SetIcon(applicationIcon);
        }
        xcb_flush(connection->Get());
    }
    loop->Wake();
}

void X11Display::Present(surface_id id, Bitmap* backBuffer, const Rect& rect) {
    WithSurface(id, [&](X11Surface& surface) { surface.Present(backBuffer, rect); });
}

void X11Display::Sync() {
    if (connection->HasError())
        return;
    xcb_connection_t* c = connection->Get();
    // The server handles a connection's requests in order, so the answer to this cheap query shows
    // that all earlier ones were processed. Its content is irrelevant, and free() accepts the null
    // of a failed query.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    loop->Wake();
}

status_t X11Display::GrabInput(surface_id id) {
    xcb_window_t window;
    {
        std::lock_guard guard(lock);
        auto it = surfaces.find(id);
        if (it == surfaces.end())
            return E_BAD_VALUE;
        // Only the window's id leaves the lock, so other threads are not held up during the round
        // trip below. If the surface is destroyed meanwhile, the requests fail and yield null
        // replies.
        window = it->second->GetWindow();
    }
    if (connection->HasError())
        return E_ERROR;
    xcb_connection_t* c = connection->Get();
    // Not owner-events: every pointer and key event goes to the pop-up, so a click outside
    // the menu reaches it too (and closes it).
    xcb_grab_pointer_cookie_t pointerCookie =
        xcb_grab_pointer(c, 0, window, GRAB_EVENTS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    // Sent before the pointer's reply is awaited, so both grabs cost one round trip.
    xcb_grab_keyboard_cookie_t keyboardCookie =
        xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    Reply<xcb_grab_pointer_reply_t> pointer{xcb_grab_pointer_reply(c, pointerCookie, nullptr)};
    Reply<xcb_grab_keyboard_reply_t> keyboardGrab{
        xcb_grab_keyboard_reply(c, keyboardCookie, nullptr)};
    loop->Wake();
    bool pointerHeld = pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS;
    bool keyboardHeld = keyboardGrab && keyboardGrab->status == XCB_GRAB_STATUS_SUCCESS;
    if (pointerHeld && keyboardHeld)
        return OK;
    // Half a grab is no grab: give back the part that succeeded.
    if (pointerHeld)
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    if (keyboardHeld)
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    // The caller retries later: by then nobody else may still find the half held.
    if (pointerHeld || keyboardHeld)
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // One busy half is enough: with the pointer granted and the keyboard already grabbed
    // elsewhere, the pointer is given back and the result is E_WOULD_BLOCK. A missing reply counts
    // as not busy.
    bool busy =
        (pointer && IsBusy(pointer->status)) || (keyboardGrab && IsBusy(keyboardGrab->status));
    return busy ? E_WOULD_BLOCK : E_ERROR;
}

void X11Display::ReleaseGrab() {
    if (connection->HasError())
        return;
    xcb_ungrab_pointer(connection->Get(), XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection->Get(), XCB_CURRENT_TIME);
    // No reply is awaited here, so without the flush the releases could stay in xcb's buffer and
    // the grab would go on.
    xcb_flush(connection->Get());
    loop->Wake();
}

void X11Display::SetFocus(surface_id id) {
    WithSurface(id, [this](X11Surface& surface) {
        // The server rejects focus for a window that is not viewable, so the wish is kept until
        // the window is mapped.
        if (!surface.IsMapped()) {
            surface.AskFocusWhenMapped();
            return;
        }
        xcb_set_input_focus(connection->Get(), XCB_INPUT_FOCUS_POINTER_ROOT, surface.GetWindow(),
                            XCB_CURRENT_TIME);
        if (surface.GetParams().flags & SURFACE_TOP_LEVEL)
            AskWindowManagerToActivate(surface.GetWindow());
    });
}

void X11Display::SetClipboardText(const String& text) {
    if (!connection->HasError())
        clipboard->SetText(text, lastInputTime);
}

void X11Display::GetClipboardText(std::function<void(bool ok, const String& text)> reply) {
    // A failed connection is not filtered out here, since dropping `reply` would leave the caller
    // without an answer. The reply may run before this returns, when the text is our own.
    clipboard->Request(std::move(reply), lastInputTime);
}

void X11Display::AskWindowManagerToActivate(uint32_t window) {
    // EWMH: a window manager may refuse a plain focus change but honours this request.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = (*connection)[Atom::NET_ACTIVE_WINDOW];
    message.data.data32[0] = 1; // from an application
    message.data.data32[1] = lastInputTime;
    // Sent to the root, where the window manager listens with these masks; message.window names
    // the window to activate. It is only queued, and WithSurface() flushes it.
    xcb_send_event(connection->Get(), 0, connection->GetRoot(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

status_t X11Display::ClaimDisplayName(const String& name, String* why) {
    // Creates an empty slot on first use. A failed Take() leaves it empty, so a later call tries
    // again; a held claim returns OK and leaves `why` untouched.
    std::unique_ptr<X11DisplayClaim>& claim = claims[name.str()];
    if (claim)
        return OK;
    std::string reason;
    status_t result = X11DisplayClaim::Take(connectName, name.str(), &claim, &reason);
    if (why)
        *why = reason;
    return result;
}

std::unique_ptr<LaunchFeedback>
X11Display::BeginLaunchFeedback(const LaunchFeedbackRequest& request) {
    if (connection->HasError())
        return nullptr;
    return std::make_unique<X11StartupLaunch>(*connection, request, lastInputTime);
}

void X11Display::CompleteOwnLaunch(const OwnLaunch& launch, surface_id surface) {
    if (launch.startupId.empty() || connection->HasError())
        return;
    // The window manager ties the window to the launcher's click by this property; the
    // launcher stops its feedback on the message.
    if (uint32_t window = GetWindowOf(surface))
        connection->SetBytes(window, (*connection)[Atom::NET_STARTUP_ID],
                             (*connection)[Atom::UTF8_STRING], launch.startupId.str());
    // Sent even when the surface is unknown and the property was skipped, so the launcher's
    // feedback still ends.
    SendStartupMessage(*connection,
                       FormatStartupMessage("remove", {{"ID", launch.startupId.str()}}));
}

uint32_t X11Display::GetWindowOf(surface_id id) const {
    // The window may be destroyed as soon as the lock is released, so the result is a snapshot.
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    return it == surfaces.end() ? 0 : it->second->GetWindow();
}

surface_id X11Display::FindSurface(uint32_t window) const {
    std::lock_guard guard(lock);
    return FindSurfaceLocked(window);
}

bool X11Display::OtherSurfaceAt(surface_id except, const Point& screen) const {
    std::lock_guard guard(lock);
    for (const auto& [id, surface] : surfaces) {
        // Stacking is not considered: a mapped surface counts even if it lies below `except`.
        if (id != except && surface->IsMapped() && surface->GetFrame().ContainsPixel(screen))
            return true;
    }
    return false;
}

// The caller must hold the lock. Windows that are not ours, such as the root, give 0.
surface_id X11Display::FindSurfaceLocked(uint32_t window) const {
    auto it = windows.find(window);
    return it == windows.end() ? 0 : it->second;
}

} // namespace os
