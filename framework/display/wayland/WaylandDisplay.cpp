#include "display/wayland/WaylandDisplay.h"

#include <cerrno>
#include <chrono>
#include <cmath>

#include "core/Translation.h"
#include "display/wayland/WaylandActivation.h"
#include "display/wayland/WaylandClipboard.h"
#include "display/wayland/WaylandConnection.h"
#include "display/wayland/WaylandDropTarget.h"
#include "display/wayland/WaylandEventLoop.h"
#include "graphics/PixelScale.h"

namespace os {

using namespace wayland;

namespace {

const wl_callback_listener syncListener = {WaylandDisplay::SyncDone};
// A compositor answers a token request at once; one that does not is not waited for long,
// as the click's thread waits.
constexpr std::chrono::seconds ACTIVATION_TOKEN_WAIT{1};

} // namespace

WaylandDisplay::WaylandDisplay(const char* socketName)
    : connection(std::make_unique<WaylandConnection>(socketName)) {
    if (!connection->HasLayerShell())
        throw NoLayerShellError(TrFormat("the Wayland compositor at \"%s\" offers no layer shell "
                                         "(zwlr_layer_shell_v1) for the strip",
                                         connection->GetSocketName().c_str()));
    const Output* output = connection->GetPrimaryOutput();
    if (!output || output->LogicalSize().x <= 0 || output->LogicalSize().y <= 0)
        throw std::runtime_error("the Wayland compositor at \"" + connection->GetSocketName() +
                                 "\" has no output to show the strip on");
    screenSize = output->LogicalSize();
    drawingScale = OutputDrawingScale(output->scale, output->PixelSize(), screenSize,
                                      connection->HasFractionalScale());
    expectedScale.integer = output->scale;
    if (int fractional = int(std::lround(drawingScale * FRACTIONAL_SCALE_DENOMINATOR));
        connection->HasFractionalScale() && fractional % FRACTIONAL_SCALE_DENOMINATOR != 0)
        expectedScale.fractional = fractional;
    input = std::make_unique<WaylandInput>(*connection, static_cast<InputHost&>(*this));
    clipboard = std::make_unique<WaylandClipboard>(*connection);
    MakeDropTarget();
    // The seat's devices, keymap and repeat rate, before the first window needs them.
    wl_display_roundtrip(connection->GetDisplay());
    wl_display_roundtrip(connection->GetDisplay());
    connection->SetOutputsChanged([this] {
        std::lock_guard guard(lock);
        for (auto& [id, surface] : surfaces)
            surface->UpdateOutputScale();
    });
    WaylandEventLoop::Callbacks callbacks;
    callbacks.dispatched = [this] { DeliverReports(); };
    callbacks.lost = [this] { ConnectionLost(); };
    callbacks.timer = [this] { input->RepeatTimer(); };
    callbacks.woken = [this] { dropTarget->TransferDone(); };
    loop = std::make_unique<WaylandEventLoop>(connection->GetDisplay(), std::move(callbacks));
}

WaylandDisplay::~WaylandDisplay() {
    Stop();
    // A transfer still being read wakes the loop when it ends, so the loop goes last.
    clipboard.reset();
    dropTarget.reset();
    loop.reset();
    std::lock_guard guard(lock);
    for (auto& [id, surface] : surfaces)
        surface->Destroy();
    surfaces.clear();
    retired.clear();
    input.reset();
}

void WaylandDisplay::Start(DisplaySink* newSink) {
    std::lock_guard guard(lock);
    if (started)
        throw std::logic_error("the Wayland display is already started");
    if (lost || connection->HasError())
        throw std::runtime_error("the Wayland connection has failed: " +
                                 connection->DescribeError());
    sink = newSink;
    started = true;
    loop->Start();
}

void WaylandDisplay::Stop() {
    {
        std::lock_guard guard(lock);
        if (!started)
            return;
        started = false;
        synced.notify_all();
    }
    loop->Stop();
    std::lock_guard guard(lock);
    for (auto& [id, surface] : surfaces)
        surface->Destroy();
    surfaces.clear();
    retired.clear();
    reports.clear();
    sink = nullptr;
    Flush();
}

String WaylandDisplay::GetSocketName() const {
    return String(connection->GetSocketName().c_str());
}

String WaylandDisplay::GetDescription() const {
    return String::Format("Wayland display %s %dx%d", connection->GetSocketName().c_str(),
                          int(screenSize.x), int(screenSize.y));
}

std::vector<DisplayMonitor> WaylandDisplay::GetMonitors() const {
    return connection->ListMonitors();
}

IPoint WaylandDisplay::GetScreenSize() const {
    return DeviceSizeOf(screenSize, drawingScale);
}

Rect WaylandDisplay::ToScreen(const Rect& frame) const {
    return PixelScale(drawingScale).FrameToDevice(frame, GetScreenSize());
}

Point WaylandDisplay::ToScreen(const Point& point) const {
    return PixelScale(drawingScale).ToDevice(point);
}

// --- Surfaces -----------------------------------------------------------------------------

surface_id WaylandDisplay::CreateSurface(const SurfaceParams& params) {
    std::lock_guard guard(lock);
    if (lost)
        return 0;
    surface_id id = nextSurface++;
    // The surfaces count in surface coordinates, the window system in the display's pixels.
    SurfaceParams logical = params;
    logical.frame = LogicalFrameOf(params.frame, drawingScale);
    logical.anchor = LogicalFrameOf(params.anchor, drawingScale);
    logical.strut = int(std::lround(params.strut / drawingScale));
    surfaces[id] = std::make_unique<WaylandSurface>(static_cast<SurfaceHost&>(*this), id, logical);
    Flush();
    return id;
}

void WaylandDisplay::DestroySurface(surface_id id) {
    {
        std::lock_guard guard(lock);
        auto it = surfaces.find(id);
        if (it == surfaces.end())
            return;
        // A menu that never got its grab took the strip's keys all the same.
        if (grabbed == id || it->second->IsPopup())
            TakeKeyboardFor(keyboardStrip, false);
        it->second->Destroy();
        if (grabbed == id)
            grabbed = 0;
        // A listener of the event thread may hold its address right now.
        if (loop->IsRunning())
            retired.push_back(std::move(it->second));
        surfaces.erase(it);
        Flush();
    }
    loop->Wake(); // the event thread drops what was retired
}

template <typename Action> void WaylandDisplay::WithSurface(surface_id id, Action action) {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    if (it == surfaces.end() || lost)
        return;
    action(*it->second);
    Flush();
}

void WaylandDisplay::ShowSurface(surface_id id, bool show) {
    WithSurface(id, [show](WaylandSurface& surface) { surface.Show(show); });
}

void WaylandDisplay::SetSurfaceFrame(surface_id id, const Rect& frame) {
    Rect logical = LogicalFrameOf(frame, drawingScale);
    WithSurface(id, [&logical](WaylandSurface& surface) { surface.SetFrame(logical); });
}

void WaylandDisplay::RaiseSurface(surface_id) {
    // The compositor alone stacks windows; a shown pop-up is above its parent already.
}

void WaylandDisplay::SetSurfaceTitle(surface_id id, const String& title) {
    WithSurface(id, [&title](WaylandSurface& surface) { surface.SetTitle(title); });
}

void WaylandDisplay::Present(surface_id id, Bitmap* backBuffer, const Rect& rect) {
    WithSurface(id, [&](WaylandSurface& surface) { surface.Present(backBuffer, rect); });
}

wl_surface* WaylandDisplay::GetWlSurfaceOf(surface_id id) const {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    return it == surfaces.end() ? nullptr : it->second->GetWlSurface();
}

// Asked for outside the lock: the answer is read beside the event thread, whose listeners
// take the lock. The surfaces asked about are the Dock's strips, which live as long as it.
std::unique_ptr<LaunchFeedback>
WaylandDisplay::BeginLaunchFeedback(const LaunchFeedbackRequest& request) {
    if (lost)
        return nullptr;
    std::optional<std::string> token = RequestActivationToken(
        *connection, GetPressSerial(), GetWlSurfaceOf(request.surface), request.appId.str(),
        std::chrono::steady_clock::now() + ACTIVATION_TOKEN_WAIT);
    if (!token)
        return nullptr;
    return std::make_unique<WaylandActivationLaunch>(*token);
}

void WaylandDisplay::CompleteOwnLaunch(const OwnLaunch& launch, surface_id surface) {
    if (!lost)
        ActivateWithToken(*connection, launch.activationToken.str(), GetWlSurfaceOf(surface));
}

void WaylandDisplay::Flush() {
    // A full socket is written by the event thread once it can be.
    if (wl_display_flush(connection->GetDisplay()) < 0 && errno == EAGAIN)
        loop->Wake();
}

// --- Synchronisation ----------------------------------------------------------------------

void WaylandDisplay::Sync() {
    std::unique_lock guard(lock);
    if (lost)
        return;
    if (!started) {
        guard.unlock();
        wl_display_roundtrip(connection->GetDisplay());
        return;
    }
    wl_callback* callback = wl_display_sync(connection->GetDisplay());
    wl_callback_add_listener(callback, &syncListener, this);
    uint64_t ticket = ++syncsSent;
    Flush();
    synced.wait(guard, [&] { return syncsDone >= ticket || lost || !started; });
}

void WaylandDisplay::SyncDone(void* data, wl_callback* callback, uint32_t) {
    auto* self = static_cast<WaylandDisplay*>(data);
    wl_callback_destroy(callback);
    std::lock_guard guard(self->lock);
    ++self->syncsDone;
    self->synced.notify_all();
}

// --- Input --------------------------------------------------------------------------------

status_t WaylandDisplay::GrabInput(surface_id id) {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    if (it == surfaces.end())
        return E_BAD_VALUE;
    // A pop-up asked the compositor for its grab when it was shown (the protocol allows no
    // other moment); the compositor ends it with popup_done, which the menu hears as a click
    // outside. Other surfaces cannot grab on Wayland. The keys are routed to it here.
    if (lost)
        return E_ERROR;
    grabbed = id;
    return OK;
}

void WaylandDisplay::ReleaseGrab() {
    // Destroying the pop-up ends the compositor's grab; the keys go back to the focus.
    std::lock_guard guard(lock);
    grabbed = 0;
    TakeKeyboardFor(keyboardStrip, false);
}

void WaylandDisplay::TakeKeyboardFor(surface_id strip, bool exclusive) {
    auto it = surfaces.find(strip);
    if (it == surfaces.end() || !it->second->IsStrip())
        return;
    it->second->TakeKeyboard(exclusive);
    keyboardStrip = exclusive ? strip : 0;
    Flush();
}

void WaylandDisplay::PopupOpening(wayland::WaylandSurface& parent) {
    TakeKeyboardFor(parent.GetId(), true);
}

void WaylandDisplay::SetFocus(surface_id) {
    // The compositor gives the keyboard to the window the user activates.
}

void WaylandDisplay::SetClipboardText(const String& text) {
    if (!lost)
        clipboard->SetText(text, input->GetInputSerial());
}

void WaylandDisplay::GetClipboardText(std::function<void(bool ok, const String& text)> reply) {
    if (lost) {
        reply(false, String());
        return;
    }
    clipboard->Request(std::move(reply));
}

// --- Hosts' services ----------------------------------------------------------------------

WaylandSurface* WaylandDisplay::FindShownSurface(surface_id id) {
    auto it = surfaces.find(id);
    return it != surfaces.end() && it->second->IsShown() ? it->second.get() : nullptr;
}

WaylandSurface* WaylandDisplay::FallbackPopupParent() {
    // The window that was clicked opens the menu; else the strip, else any shown window.
    if (WaylandSurface* pressed = FindShownSurface(input->GetPressSurface());
        pressed && !pressed->IsPopup())
        return pressed;
    WaylandSurface* any = nullptr;
    for (auto& [id, surface] : surfaces) {
        if (!surface->IsShown() || surface->IsPopup())
            continue;
        if (surface->IsStrip())
            return surface.get();
        any = any ? any : surface.get();
    }
    return any;
}

uint32_t WaylandDisplay::GetPressSerial() const {
    return input->GetPressSerial();
}

void WaylandDisplay::Report(std::function<void(DisplaySink&)> event) {
    reports.push_back(std::move(event));
}

bool WaylandDisplay::Locate(wl_surface* wlSurface, surface_id* id, Point* origin) {
    for (auto& [surfaceId, surface] : surfaces) {
        if (surface->GetWlSurface() == wlSurface) {
            *id = surfaceId;
            *origin = surface->GetOrigin();
            return true;
        }
    }
    return false;
}

void WaylandDisplay::ArmRepeat(bigtime_t delay, bigtime_t interval) {
    if (loop) // keys pressed during the constructor's round trips repeat no more
        loop->ArmTimer(delay, interval);
}

void WaylandDisplay::DeliverReports() {
    std::vector<std::function<void(DisplaySink&)>> due;
    DisplaySink* to;
    {
        std::lock_guard guard(lock);
        due.swap(reports);
        retired.clear();
        to = sink;
    }
    if (!to)
        return;
    for (auto& report : due)
        report(*to);
}

void WaylandDisplay::MakeDropTarget() {
    auto locate = [this](wl_surface* wlSurface, WaylandDropTarget::Place* place) {
        std::lock_guard guard(lock);
        for (auto& [id, surface] : surfaces) {
            // The Dock's strip takes drops of programs onto its icons.
            if (surface->GetWlSurface() == wlSurface && surface->IsStrip()) {
                *place = {id, surface->GetOrigin()};
                return true;
            }
        }
        return false;
    };
    auto drop = [this](surface_id surface, const Point& local, const std::vector<String>& uris) {
        std::lock_guard guard(lock);
        Report([=, screen = ToScreen(local)](DisplaySink& to) {
            to.FilesDropped(surface, screen, uris);
        });
    };
    // Only a strip takes drops, and none exists before the constructor has made the loop.
    auto wake = [this] { loop->Wake(); };
    dropTarget = std::make_unique<WaylandDropTarget>(*connection, std::move(locate),
                                                     std::move(drop), std::move(wake));
    clipboard->SetDropTarget(dropTarget.get());
}

void WaylandDisplay::ConnectionLost() {
    DisplaySink* to;
    {
        std::lock_guard guard(lock);
        lost = true;
        synced.notify_all();
        to = sink;
    }
    if (to)
        to->DisplayLost(String(connection->DescribeError()));
}

} // namespace os
