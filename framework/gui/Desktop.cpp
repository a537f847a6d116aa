/*
 * Runs the process-wide window system over one display backend. Backend events arrive as sink
 * calls, which choose a window under `lock` and post it a message through its messenger once the
 * lock is dropped; the window handles that message on its own thread. Windows report back through
 * the Note and Add/Remove methods, which keep the list, the active, press, grab and pointer
 * windows and a progress count up to date. WaitIdle and Shutdown sleep on `changed` until that
 * bookkeeping shows their condition met. Initialize must come before the first window, and a
 * window pointer in the list serves as a key only.
 */
#include "gui/Desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "core/Log.h"
#include "core/Message.h"
#include "display/headless/HeadlessDisplay.h"
#include "graphics/Painter.h"
#include "gui/DesktopColours.h"
#include "gui/Window.h"
#include "gui/WindowMessages.h"

namespace os {

namespace {

// The running desktop. Deliberately never destroyed at exit: window threads may still be
// running then, and they must not find it gone.
std::mutex instanceLock;
// Guarded by instanceLock and assigned only in Initialize and Shutdown. It is set once the backend
// runs, so Get() cannot hand out a desktop that is still starting.
Desktop* instance = nullptr;

// Posting to a full port waits at most this long; the backend thread must not hang on
// one stuck window.
constexpr bigtime_t POST_TIMEOUT = 1000000;

} // namespace

// One WaitIdle round: the windows whose WM_SYNC has not come back yet.
struct Desktop::Barrier {
    // Changed only with the desktop's `lock` held. The barrier itself lives on the stack of the
    // WaitIdle call that made it, and `barriers` lists it for just that long.
    std::vector<Window*> pending;
};

Desktop::Desktop(std::unique_ptr<DisplayBackend> display, DisplayLostHook lostHook)
    : backend(std::move(display)), onLost(std::move(lostHook)) {}

// Defined here because DesktopColours is only declared in the header, and the unique_ptr holding
// it needs the complete type to delete it.
Desktop::~Desktop() = default;

// Holds instanceLock from the check to the assignment, so of two threads starting at once one gets
// the desktop and the other the logic_error. If a step throws, the desktop is deleted together
// with the backend it took over, and `instance` stays null.
void Desktop::Initialize(std::unique_ptr<DisplayBackend> backend, DisplayLostHook onLost) {
    std::lock_guard guard(instanceLock);
    if (instance)
        throw std::logic_error("the window system is already running");
    auto* desktop = new Desktop(std::move(backend), std::move(onLost));
    try {
        // The scale has to be known before Start(): from then on events may come in on the
        // backend's thread, and they are converted with it.
        desktop->scale = PixelScale(desktop->backend->GetScale());
        Painter::SetTextScale(desktop->scale.GetFactor());
        desktop->backend->Start(desktop);
        if (desktop->backend->GetAddress().kind != DisplayKind::Headless)
            desktop->FollowDesktopColours();
    } catch (...) {
        delete desktop;
        throw;
    }
    instance = desktop;
}

// Works in a fixed order: stop following colours, ask each window to quit, wait for those with a
// running thread, stop the backend, then drop the instance. When the timeout passes it carries on
// regardless, and the desktop is left allocated if windows are still listed.
void Desktop::Shutdown(bigtime_t timeout) {
    std::lock_guard guard(instanceLock);
    if (!instance)
        return;
    Desktop* desktop = instance;
    {
        std::lock_guard coloursGuard(desktop->coloursLock);
        if (desktop->colours) {
            desktop->colours.reset(); // no switch comes after this
            SetColorScheme(ColorScheme::Light);
        }
    }
    // The messengers are copied so that nothing is sent under `lock`: a quitting window needs that
    // lock in RemoveWindow, and a full port may hold up each send for as long as POST_TIMEOUT.
    // Those waits come before `timeout` starts to count.
    std::vector<Messenger> open;
    {
        std::lock_guard windowsGuard(desktop->lock);
        for (const Entry& entry : desktop->windows)
            open.push_back(entry.messenger);
    }
    for (const Messenger& to : open)
        to.SendMessage(Message(WM_FORCE_QUIT), nullptr, POST_TIMEOUT);
    {
        std::unique_lock windowsGuard(desktop->lock);
        // Windows that never ran cannot quit by themselves; their creators own them.
        desktop->changed.wait_for(windowsGuard, std::chrono::microseconds(timeout), [&] {
            return std::none_of(desktop->windows.begin(), desktop->windows.end(),
                                [](const Entry& e) { return e.started; });
        });
    }
    // The backend calls into the desktop as its sink, so it is stopped before the desktop can be
    // deleted.
    desktop->backend->Stop();
    instance = nullptr;
    Painter::SetTextScale(1.0);
    // Read in a scope of its own, so the guard has let go of the mutex before the delete destroys
    // it.
    bool empty;
    {
        std::lock_guard windowsGuard(desktop->lock);
        empty = desktop->windows.empty();
    }
    // Windows that never ran still point at their desktop; it stays for them.
    if (empty)
        delete desktop;
}

bool Desktop::IsInitialized() {
    std::lock_guard guard(instanceLock);
    return instance != nullptr;
}

Desktop& Desktop::Get() {
    std::lock_guard guard(instanceLock);
    if (!instance)
        throw std::logic_error("no display has been started (os::Desktop::Initialize)");
    return *instance;
}

// Null has two meanings here: no desktop runs, or the running one uses another kind of backend,
// for which the dynamic_cast fails.
HeadlessDisplay* Desktop::GetHeadless() {
    std::lock_guard guard(instanceLock);
    return instance ? dynamic_cast<HeadlessDisplay*>(instance->GetBackend()) : nullptr;
}

// Initialize itself decides whether a desktop runs already; asking IsInitialized() first would
// leave a gap in which another thread could start one. Exceptions other than logic_error, such as
// a failing Start(), reach the caller.
HeadlessDisplay* Desktop::StartHeadless() {
    try {
        Initialize(std::make_unique<HeadlessDisplay>());
    } catch (const std::logic_error&) {
        // One runs already (another thread may just have started it); use that.
    }
    return GetHeadless();
}

IPoint Desktop::GetScreenSize() const {
    return scale.ToLogical(backend->GetScreenSize());
}

Rect Desktop::GetScreenFrame() const {
    IPoint size = GetScreenSize();
    // Rect edges are inclusive, hence the minus one: a logical screen of 1920 by 1080 gives (0, 0,
    // 1919, 1079).
    return {0, 0, float(size.x - 1), float(size.y - 1)};
}

std::vector<DisplayMonitor> Desktop::GetMonitors() const {
    std::vector<DisplayMonitor> monitors = backend->GetMonitors();
    // The conversion takes the screen size in the display's own pixels, not the logical one from
    // GetScreenSize(); Configured() passes the same.
    IPoint screen = backend->GetScreenSize();
    for (DisplayMonitor& monitor : monitors)
        monitor.frame = scale.FrameToLogical(monitor.frame, screen);
    return monitors;
}

void Desktop::SetHomeMonitor(const String& name) {
    std::lock_guard guard(lock);
    homeMonitor = name;
}

String Desktop::GetHomeMonitor() const {
    std::lock_guard guard(lock);
    return homeMonitor;
}

// Takes no lock of its own, as GetHomeMonitor() locks and std::mutex cannot be taken twice by one
// thread. When no monitor is found, the whole screen stands in.
Rect Desktop::GetHomeMonitorFrame() const {
    std::vector<DisplayMonitor> monitors = GetMonitors();
    const DisplayMonitor* home = FindMonitor(monitors, GetHomeMonitor());
    return home ? home->frame : GetScreenFrame();
}

Rect Desktop::GetPopupMonitorFrame(const Point& point, const Rect& anchor) const {
    std::vector<DisplayMonitor> monitors = GetMonitors();
    // A menu belongs with what opened it: the monitor under the anchor's middle.
    Point at = anchor.IsValid()
                   ? Point((anchor.left + anchor.right) / 2, (anchor.top + anchor.bottom) / 2)
                   : point;
    const DisplayMonitor* monitor = MonitorAt(monitors, at);
    return monitor ? monitor->frame : GetScreenFrame();
}

std::vector<Window*> Desktop::GetWindows() const {
    std::lock_guard guard(lock);
    std::vector<Window*> result;
    for (const Entry& entry : windows)
        result.push_back(entry.window);
    return result;
}

std::vector<Messenger> Desktop::GetWindowMessengers() const {
    std::lock_guard guard(lock);
    std::vector<Messenger> result;
    for (const Entry& entry : windows)
        result.push_back(entry.messenger);
    return result;
}

// Searches from the top of the stack, so of several windows with one name the topmost is returned.
// The name compared is the one the window had when AddWindow listed it.
Window* Desktop::FindWindow(const String& name) const {
    std::lock_guard guard(lock);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->name == name)
            return it->window;
    }
    return nullptr;
}

Window* Desktop::GetActiveWindow() const {
    std::lock_guard guard(lock);
    return activeWindow;
}

Window* Desktop::GetGrabWindow() const {
    std::lock_guard guard(lock);
    return grabWindow;
}

// --- Colours ------------------------------------------------------------------------------

void Desktop::FollowDesktopColours() {
    // UseColorScheme can run while the follower is being made, with coloursLock held. It must
    // therefore not take coloursLock itself, only `lock`, which comes second in the locking order.
    std::lock_guard guard(coloursLock);
    if (!colours)
        colours = std::make_unique<DesktopColours>(
            backend->GetThemeName(), [this](ColorScheme scheme) { UseColorScheme(scheme); });
}

bool Desktop::WaitForColorScheme(ColorScheme scheme, bigtime_t timeout) {
    std::lock_guard guard(coloursLock);
    // coloursLock stays held for the whole wait, so a Shutdown or FollowDesktopColours on another
    // thread waits until it ends.
    return colours && colours->WaitFor(scheme, timeout);
}

void Desktop::UseColorScheme(ColorScheme scheme) {
    if (scheme == GetColorScheme())
        return;
    // The scheme is switched before the messages go out, so a window that repaints on receiving
    // one already finds the new colours.
    SetColorScheme(scheme);
    std::vector<Messenger> open;
    {
        std::lock_guard guard(lock);
        for (const Entry& entry : windows)
            open.push_back(entry.messenger);
    }
    for (const Messenger& to : open)
        Send(to, Message(WM_COLOURS_CHANGED));
}

// --- Windows ------------------------------------------------------------------------------

surface_id Desktop::AddWindow(Window* window, const SurfaceParams& params) {
    surface_id surface = backend->CreateSurface(params);
    std::lock_guard guard(lock);
    bool focusable = !(params.flags & SURFACE_NO_FOCUS);
    // A new window goes on top of the stack and counts as not started. Until NoteStarted says
    // otherwise, WaitIdle sends it no sync and Shutdown does not wait for it.
    windows.push_back({window, surface, Messenger(window), window->GetName(), focusable, false});
    windows.back().strip = (params.flags & (SURFACE_DOCK_TOP | SURFACE_DOCK_BOTTOM)) != 0;
    return surface;
}

void Desktop::RemoveWindow(Window* window) {
    // Everything under the lock: Shutdown() may delete the desktop once the list is empty.
    std::lock_guard guard(lock);
    auto it = std::find_if(windows.begin(), windows.end(),
                           [&](const Entry& e) { return e.window == window; });
    if (it == windows.end())
        return;
    // The input grab is given back before the surface that holds it is destroyed.
    if (grabWindow == window) {
        grabWindow = nullptr;
        backend->ReleaseGrab();
    }
    backend->DestroySurface(it->surface);
    windows.erase(it);
    std::erase(activated, window);
    // No pointer to the dead window may stay behind: a later Window could be allocated at the same
    // address and would be taken for the active or pressed one.
    for (Window** held : {&activeWindow, &pressWindow, &pointerWindow}) {
        if (*held == window)
            *held = nullptr;
    }
    // A window that is gone will not answer its WM_SYNC, so it is struck from each waiting round;
    // otherwise WaitIdle would run into its timeout.
    for (Barrier* barrier : barriers)
        std::erase(barrier->pending, window);
    // What its destructor posted (an editor closing its file requesters) may have reached
    // windows that answered the round already: WaitIdle looks again.
    ++dispatched;
    changed.notify_all();
}

void Desktop::NoteStarted(Window* window, bool started) {
    std::lock_guard guard(lock);
    for (Entry& entry : windows) {
        if (entry.window == window)
            entry.started = started;
    }
}

void Desktop::RaiseWindow(Window* window) {
    surface_id surface = 0;
    {
        std::lock_guard guard(lock);
        auto it = std::find_if(windows.begin(), windows.end(),
                               [&](const Entry& e) { return e.window == window; });
        if (it == windows.end())
            return;
        // Moves the entry to the end, which is the top, by copying it first, so its flags and
        // messenger survive. This shifts the vector's elements: Entry pointers from FindEntry hold
        // only until `lock` is released.
        Entry entry = *it;
        windows.erase(it);
        windows.push_back(entry);
        surface = entry.surface;
    }
    backend->RaiseSurface(surface);
}

Desktop::Activation Desktop::ChangeActiveLocked(const Entry* entry, bool active) {
    Activation change;
    // Both sides are booleans: activating the window that is active already (true == true) and
    // deactivating one that is not (false == false) end here, with an empty Activation that makes
    // the caller send nothing.
    if (!entry || (entry->window == activeWindow) == active)
        return change; // nothing changes
    if (active) {
        if (const Entry* old = FindEntry(activeWindow))
            change.lost = old->messenger;
        activeWindow = entry->window;
        // Moves the window to the end of `activated`, keeping each window in it once. NoteShown
        // walks this list backwards to find who had the keyboard before.
        std::erase(activated, entry->window);
        activated.push_back(entry->window);
        change.gained = entry->messenger;
        change.surface = entry->surface;
    } else {
        activeWindow = nullptr;
        change.lost = entry->messenger;
    }
    return change;
}

void Desktop::SetActiveWindow(Window* window, bool active) {
    Activation change;
    {
        std::lock_guard guard(lock);
        change = ChangeActiveLocked(FindEntry(window), active);
    }
    // Messages and the backend call come after the lock is released. If the backend then reports
    // this same focus through FocusChanged, ChangeActiveLocked finds nothing to change, and no
    // second WM_ACTIVATED goes out.
    SendActivation(change.lost, change.gained);
    if (change.gained.IsValid())
        backend->SetFocus(change.surface);
}

void Desktop::NoteShown(Window* window, bool shown) {
    Activation change;
    {
        std::lock_guard guard(lock);
        auto it = std::find_if(windows.begin(), windows.end(),
                               [&](const Entry& e) { return e.window == window; });
        if (it == windows.end())
            return;
        it->shown = shown;
        if (shown || activeWindow != window)
            return;
        change = ChangeActiveLocked(&*it, false);
        // Looks for the latest active window that can take the keyboard. With `activated` holding
        // editor, list, alert, the alert hiding and the list hidden too, the editor gets it. If
        // none qualifies, no window is active.
        for (auto back = activated.rbegin(); back != activated.rend(); ++back) {
            const Entry* before = FindEntry(*back);
            if (!before || before->window == window || !before->shown || !before->focusable ||
                before->strip)
                continue;
            Activation next = ChangeActiveLocked(before, true);
            // Only the gaining half is copied. activeWindow is null by now, so `next.lost` is
            // empty and would wipe out the window that has just lost the keyboard.
            change.gained = next.gained;
            change.surface = next.surface;
            // Leaving the loop at once is required: ChangeActiveLocked has just reordered
            // `activated`, which invalidates the iterator `back`.
            break;
        }
    }
    SendActivation(change.lost, change.gained);
    if (change.gained.IsValid())
        backend->SetFocus(change.surface);
}

status_t Desktop::GrabInput(Window* popup) {
    surface_id surface;
    {
        std::lock_guard guard(lock);
        const Entry* entry = FindEntry(popup);
        if (!entry)
            return E_BAD_VALUE;
        surface = entry->surface;
    }
    // The backend is asked without the lock, and grabWindow is set only once it agrees. A refused
    // grab therefore leaves the routing as it was, and the caller may try again.
    status_t result = backend->GrabInput(surface);
    if (result != OK)
        return result;
    Messenger lost;
    {
        std::lock_guard guard(lock);
        grabWindow = popup;
        // The window that got the press will not see its release now: tell it.
        if (const Entry* pressed = FindEntry(pressWindow); pressed && pressWindow != popup)
            lost = pressed->messenger;
        // With the press forgotten, the button's release goes to the pop-up, and after the grab
        // ends events follow the surface under the pointer again.
        pressWindow = nullptr;
    }
    if (lost.IsValid()) {
        Message message(WM_POINTER_LEFT);
        message.AddBool("lost", true);
        Send(lost, message);
    }
    return OK;
}

void Desktop::ReleaseGrab(Window* popup) {
    {
        std::lock_guard guard(lock);
        // Only the holder can end the grab, so a late call from an earlier pop-up does not take it
        // from the one that has it now.
        if (grabWindow != popup)
            return;
        grabWindow = nullptr;
    }
    backend->ReleaseGrab();
}

void Desktop::NoteDispatched() {
    std::lock_guard guard(lock);
    ++dispatched;
}

// `barrier` is the pointer WaitIdle put into the WM_SYNC message. It is first looked up by address
// and used only if still listed, since its stack frame may be gone.
void Desktop::NoteSynced(void* barrier, Window* window) {
    {
        std::lock_guard guard(lock);
        auto* passed = static_cast<Barrier*>(barrier);
        // The barrier may have timed out and gone already.
        if (std::find(barriers.begin(), barriers.end(), passed) == barriers.end())
            return;
        std::erase(passed->pending, window);
    }
    changed.notify_all();
}

// Works in rounds: each sends a WM_SYNC behind whatever waits in each started window's port, then
// waits for the answers. If any message was dispatched meanwhile, it may have posted to a window
// that had already answered, so another round follows. One deadline covers the waits of all
// rounds.
status_t Desktop::WaitIdle(bigtime_t timeout) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
    for (;;) {
        Barrier barrier;
        std::vector<std::pair<Window*, Messenger>> targets;
        uint64_t before;
        {
            std::lock_guard guard(lock);
            // Read under the same lock as the window list, so any dispatch after this snapshot
            // shows up in the comparison at the end.
            before = dispatched;
            for (const Entry& entry : windows) {
                if (entry.started) {
                    barrier.pending.push_back(entry.window);
                    targets.emplace_back(entry.window, entry.messenger);
                }
            }
            // Listed before the first sync is sent: a window may answer at once, and NoteSynced
            // ignores a barrier it does not find.
            barriers.push_back(&barrier);
        }
        Message sync(WM_SYNC);
        sync.AddPointer("barrier", &barrier);
        for (const auto& [window, messenger] : targets) {
            // A window whose loop has ended is removed when it is deleted, which the wait
            // below sees; one that does not take the message in time is not waited for.
            status_t result = messenger.SendMessage(sync, nullptr, POST_TIMEOUT);
            if (result != OK && result != E_BAD_HANDLER) {
                std::lock_guard guard(lock);
                std::erase(barrier.pending, window);
            }
        }
        std::unique_lock guard(lock);
        bool passed = changed.wait_until(guard, deadline, [&] { return barrier.pending.empty(); });
        // Unlisted on success and on timeout alike, still under the lock, because the barrier goes
        // out of scope right after.
        std::erase(barriers, &barrier);
        if (!passed)
            return E_TIMED_OUT;
        if (dispatched == before)
            return OK;
    }
}

// --- Routing ------------------------------------------------------------------------------

const Desktop::Entry* Desktop::FindEntry(surface_id surface) const {
    // Takes no lock, so the caller must hold `lock` and keep it for as long as it uses the entry.
    // The other overload follows the same rule.
    for (const Entry& entry : windows) {
        if (entry.surface == surface)
            return &entry;
    }
    return nullptr;
}

const Desktop::Entry* Desktop::FindEntry(const Window* window) const {
    if (!window)
        return nullptr;
    for (const Entry& entry : windows) {
        if (entry.window == window)
            return &entry;
    }
    return nullptr;
}

Messenger Desktop::MessengerFor(surface_id surface) const {
    std::lock_guard guard(lock);
    const Entry* entry = FindEntry(surface);
    return entry ? entry->messenger : Messenger();
}

// Picks the window for a pointer event and tells the window that had the pointer before
// that it has left.
Messenger Desktop::PointerTarget(surface_id surface, bool press, bool release) {
    Messenger left, target;
    {
        std::lock_guard guard(lock);
        // The order sets the priority: grab holder, then the window that got the press, then the
        // surface under the pointer. A drag that leaves its window thus keeps sending there.
        const Entry* entry = FindEntry(grabWindow);
        if (!entry)
            entry = FindEntry(pressWindow);
        if (!entry)
            entry = FindEntry(surface);
        Window* window = entry ? entry->window : nullptr;
        if (pointerWindow && pointerWindow != window) {
            if (const Entry* old = FindEntry(pointerWindow))
                left = old->messenger;
        }
        pointerWindow = window;
        // The first press decides. A second button pressed during a drag, even over another
        // window, does not change who owns it.
        if (press && !pressWindow)
            pressWindow = window;
        // Cleared after the entry was chosen, so the release itself still goes to the window that
        // got the press.
        if (release)
            pressWindow = nullptr;
        if (entry)
            target = entry->messenger;
    }
    if (left.IsValid())
        Send(left, Message(WM_POINTER_LEFT));
    return target;
}

// The grab holder comes first, so a pop-up menu gets the keys while the window beneath it stays
// the active one.
Messenger Desktop::KeyTarget() const {
    std::lock_guard guard(lock);
    const Entry* entry = FindEntry(grabWindow);
    if (!entry)
        entry = FindEntry(activeWindow);
    return entry ? entry->messenger : Messenger();
}

void Desktop::Send(const Messenger& to, const Message& message) {
    // Only a timeout is logged. Other failures, such as a window that has gone, are passed over,
    // because events for closed windows are normal.
    if (to.SendMessage(message, nullptr, POST_TIMEOUT) == E_TIMED_OUT)
        Log(LogLevel::Warning, "os::Desktop", "a window's port stayed full; event %x dropped",
            unsigned(message.GetCode()));
}

void Desktop::PointerMoved(surface_id surface, const Point& screen, uint32_t buttons) {
    Messenger to = PointerTarget(surface, false, false);
    Message message(WM_POINTER_MOVED);
    message.AddPoint("where", scale.ToLogical(screen));
    message.AddInt32("buttons", int32_t(buttons));
    Send(to, message);
}

void Desktop::PointerLeft(surface_id surface) {
    Messenger to;
    {
        std::lock_guard guard(lock);
        const Entry* entry = FindEntry(surface);
        // While a button is held or a pop-up grabs, the pointer still belongs to them.
        if (!entry || pressWindow || grabWindow)
            return;
        if (pointerWindow == entry->window)
            pointerWindow = nullptr;
        to = entry->messenger;
    }
    Send(to, Message(WM_POINTER_LEFT));
}

void Desktop::ButtonDown(surface_id surface, const Point& screen, uint32_t button, uint32_t buttons,
                         uint32_t qualifiers, uint32_t time) {
    Messenger to = PointerTarget(surface, true, false);
    // Click to focus, as window managers do. The bookkeeping happens here, so that keys
    // typed right after the click already go to the clicked window; the window itself
    // asks the display for the focus (the sink may not call the backend).
    Activation change;
    {
        std::lock_guard guard(lock);
        const Entry* entry = FindEntry(surface);
        // During a grab a click goes to the pop-up and leaves the active window alone, so a menu
        // does not take the keyboard focus from its window.
        if (!grabWindow && entry && entry->focusable)
            change = ChangeActiveLocked(entry, true);
    }
    // The activation is posted ahead of the button message, so the clicked window knows it is
    // active by the time it handles the press.
    SendActivation(change.lost, change.gained);
    if (change.gained.IsValid())
        Send(change.gained, Message(WM_TAKE_FOCUS));
    Send(to,
         ButtonMessage(WM_BUTTON_DOWN, scale.ToLogical(screen), button, buttons, qualifiers, time));
}

void Desktop::SendActivation(const Messenger& lost, const Messenger& gained) {
    Message message(WM_ACTIVATED);
    message.AddBool("active", false);
    // The loser is told before the gainer. The message is then emptied and filled again, so that
    // the second one carries only `active` as true.
    if (lost.IsValid())
        Send(lost, message);
    if (gained.IsValid()) {
        message.MakeEmpty();
        message.AddBool("active", true);
        Send(gained, message);
    }
}

void Desktop::ButtonUp(surface_id surface, const Point& screen, uint32_t button, uint32_t buttons,
                       uint32_t qualifiers, uint32_t time) {
    // `buttons` holds what is still down. Press left, press right, release left: right remains, so
    // the press window keeps the pointer; releasing right gives 0 and ends it.
    Messenger to = PointerTarget(surface, false, buttons == 0);
    Send(to,
         ButtonMessage(WM_BUTTON_UP, scale.ToLogical(screen), button, buttons, qualifiers, time));
}

void Desktop::Wheel(surface_id surface, const Point& screen, const Point& delta) {
    Messenger to = PointerTarget(surface, false, false);
    Message message(WM_WHEEL);
    message.AddPoint("where", scale.ToLogical(screen));
    message.AddPoint("delta", delta);
    Send(to, message);
}

// The surface the display names is ignored. The desktop's own record decides, which is already up
// to date after a click while the display's focus may still lag behind.
void Desktop::KeyDown(surface_id, const String& text, const String& rawText, uint32_t qualifiers) {
    Message message(WM_KEY_DOWN);
    message.AddString("text", text);
    message.AddString("raw", rawText);
    message.AddInt32("qualifiers", int32_t(qualifiers));
    Send(KeyTarget(), message);
}

void Desktop::KeyUp(surface_id, const String& text, const String& rawText, uint32_t qualifiers) {
    Message message(WM_KEY_UP);
    message.AddString("text", text);
    message.AddString("raw", rawText);
    message.AddInt32("qualifiers", int32_t(qualifiers));
    Send(KeyTarget(), message);
}

void Desktop::CloseRequested(surface_id surface) {
    RequestClose(surface);
}

// A close request is the user's, and one a window never sees is a window that will not
// close: it goes past a port that input or exposures have filled (never waiting, so this
// thread does not stall every other window either). One waiting request per window is
// enough, so however often a client asks, the port grows by one message at most.
void Desktop::RequestClose(surface_id surface) {
    Messenger to;
    {
        std::lock_guard guard(lock);
        auto it = std::find_if(windows.begin(), windows.end(),
                               [&](const Entry& e) { return e.surface == surface; });
        if (it == windows.end() || it->closeQueued)
            return;
        // Set before the message is sent. Set afterwards, it could follow a NoteCloseHandled from
        // a quick window, stay true and block each later close request.
        it->closeQueued = true;
        to = it->messenger;
    }
    to.SendBeyondCapacity(Message(WM_CLOSE_REQUESTED));
}

void Desktop::NoteCloseHandled(Window* window) {
    std::lock_guard guard(lock);
    for (Entry& entry : windows) {
        if (entry.window == window)
            entry.closeQueued = false;
    }
}

void Desktop::FilesDropped(surface_id surface, const Point& screen,
                           const std::vector<String>& uris) {
    Message message(WM_FILES_DROPPED);
    message.AddPoint("where", screen);
    for (const String& uri : uris)
        message.AddString("uri", uri);
    Send(MessengerFor(surface), message);
}

void Desktop::Exposed(surface_id surface, const Rect& rect) {
    Message message(WM_EXPOSED);
    message.AddRect("rect", scale.CoveringLogical(rect));
    Send(MessengerFor(surface), message);
}

void Desktop::Configured(surface_id surface, const Rect& frame) {
    Message message(WM_CONFIGURED);
    message.AddRect("frame", scale.FrameToLogical(frame, backend->GetScreenSize()));
    Send(MessengerFor(surface), message);
}

void Desktop::FocusChanged(surface_id surface, bool focused) {
    Activation change;
    {
        std::lock_guard guard(lock);
        // After a click from window A to B the record already names B, so the display's report
        // that A lost the focus changes nothing, and neither does the one that B gained it.
        change = ChangeActiveLocked(FindEntry(surface), focused);
    }
    SendActivation(change.lost, change.gained);
}

void Desktop::DisplayLost(const String& reason) {
    Log(LogLevel::Error, "os::Desktop", "the display is gone (%s); closing every window",
        reason.c_str());
    // Surfaces are collected first because RequestClose takes `lock` itself. The hook runs last,
    // when each window listed here has been asked to close.
    std::vector<surface_id> open;
    {
        std::lock_guard guard(lock);
        for (const Entry& entry : windows)
            open.push_back(entry.surface);
    }
    // A close request, not a forced quit: windows that hold unsaved work save it.
    for (surface_id surface : open)
        RequestClose(surface);
    if (onLost)
        onLost(reason);
}

} // namespace os
