/*
 * Keeps a whole display in memory: each surface has a bitmap, a list orders the surfaces from back
 * to front, and input is injected by method calls instead of coming from devices. Present copies
 * back buffers into the surface bitmaps, and Screenshot composes those into a picture of the
 * screen. An injected event picks its target and copies the state it needs under `lock`, then
 * calls the sink with `lock` released but `injectLock` still held. Events therefore reach the sink
 * one at a time, and the sink can call methods that take only `lock`. Where both locks are needed,
 * `injectLock` is taken first.
 */
#include "display/headless/HeadlessDisplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/Time.h"
#include "graphics/Painter.h"

namespace os {

namespace {

// Edges are inclusive, so a width of 99 makes 100 pixels. The minimum of 1 keeps a bitmap possible
// for an empty or inverted frame.
IPoint SizeOf(const Rect& frame) {
    return {std::max(1, int(std::lround(frame.Width())) + 1),
            std::max(1, int(std::lround(frame.Height())) + 1)};
}

// Copies `area` (inclusive, in source coordinates) of one CS_RGB32 bitmap into another at
// `to`; both rectangles are clipped to their bitmaps.
void CopyPixels(Bitmap* source, const Rect& area, Bitmap* dest, IPoint to) {
    IPoint srcSize = source->GetSize();
    IPoint dstSize = dest->GetSize();
    int left = int(std::floor(area.left));
    int top = int(std::floor(area.top));
    int right = int(std::floor(area.right));
    int bottom = int(std::floor(area.bottom));
    // Clip to the source, then to the destination.
    int x0 = std::max(left, 0);
    int y0 = std::max(top, 0);
    int x1 = std::min(right, srcSize.x - 1);
    int y1 = std::min(bottom, srcSize.y - 1);
    // The offset from source to destination coordinates: source column x lands in column x + dx.
    int dx = to.x - left;
    int dy = to.y - top;
    // Keeps x + dx at 0 or above. With left 0 and to.x -10, dx is -10 and copying starts at source
    // column 10, which lands in column 0.
    x0 = std::max(x0, -dx);
    y0 = std::max(y0, -dy);
    x1 = std::min(x1, dstSize.x - 1 - dx);
    y1 = std::min(y1, dstSize.y - 1 - dy);
    // Nothing is left after clipping. Returning here also keeps negative values out of the size_t
    // arithmetic below.
    if (x0 > x1 || y0 > y1)
        return;
    const uint8_t* src = source->LockRaster();
    uint8_t* dst = dest->LockRaster();
    for (int y = y0; y <= y1; ++y) {
        // Each bitmap is stepped by its own bytes per row, since the two may differ in width; a
        // pixel takes 4 bytes.
        std::memcpy(dst + size_t(y + dy) * dest->GetBytesPerRow() + size_t(x0 + dx) * 4,
                    src + size_t(y) * source->GetBytesPerRow() + size_t(x0) * 4,
                    size_t(x1 - x0 + 1) * 4);
    }
    dest->UnlockRaster();
    source->UnlockRaster();
}

void Fill(Bitmap* bitmap, uint32_t pixel) {
    uint8_t* raster = bitmap->LockRaster();
    IPoint size = bitmap->GetSize();
    for (int y = 0; y < size.y; ++y) {
        // Goes row by row through GetBytesPerRow, so the fill does not depend on rows being packed
        // without padding.
        auto* row = reinterpret_cast<uint32_t*>(raster + size_t(y) * bitmap->GetBytesPerRow());
        std::fill(row, row + size.x, pixel);
    }
    bitmap->UnlockRaster();
}

} // namespace

HeadlessDisplay::HeadlessDisplay(const IPoint& screenSize, double scale)
    : screenSize(screenSize), scale(scale) {}

HeadlessDisplay::~HeadlessDisplay() = default;

void HeadlessDisplay::Start(DisplaySink* newSink) {
    std::lock_guard guard(lock);
    sink = newSink;
}

void HeadlessDisplay::Stop() {
    // Waits for an injection in progress to finish its sink call. Once Stop returns, no injected
    // event is still using the old sink, and later ones find it null.
    std::lock_guard inject(injectLock);
    std::lock_guard guard(lock);
    sink = nullptr;
    surfaces.clear();
    stacking.clear();
    grab = implicitGrab = focus = lastUnderPointer = 0;
}

String HeadlessDisplay::GetDescription() const {
    IPoint size = GetScreenSize();
    return String::Format("headless %ix%i", size.x, size.y);
}

IPoint HeadlessDisplay::GetScreenSize() const {
    std::lock_guard guard(lock);
    return screenSize;
}

void HeadlessDisplay::SetScreenSize(const IPoint& size) {
    std::lock_guard guard(lock);
    screenSize = size;
}

std::vector<DisplayMonitor> HeadlessDisplay::GetMonitors() const {
    {
        // The scope ends before GetScreenSize is called, because that takes the same lock.
        std::lock_guard guard(lock);
        if (!monitors.empty())
            return monitors;
    }
    return WholeScreenMonitor(GetScreenSize());
}

// An empty list brings back the single monitor that covers the whole screen.
void HeadlessDisplay::SetMonitors(const std::vector<DisplayMonitor>& newMonitors) {
    std::lock_guard guard(lock);
    monitors = newMonitors;
}

// While this is set, GrabInput answers E_WOULD_BLOCK; a grab already held stays as it is.
void HeadlessDisplay::SetForeignGrab(bool held) {
    std::lock_guard guard(lock);
    foreignGrab = held;
}

// A higher number lies nearer the front. The popup test comes first, so a surface with both popup
// and dock flags is treated as a popup.
int HeadlessDisplay::Layer(const SurfaceParams& params) {
    if (params.flags & SURFACE_POPUP)
        return 2;
    if (params.flags & (SURFACE_DOCK_TOP | SURFACE_DOCK_BOTTOM))
        return 1;
    return 0;
}

surface_id HeadlessDisplay::CreateSurface(const SurfaceParams& params) {
    std::lock_guard guard(lock);
    surface_id id = nextSurface++;
    IPoint size = SizeOf(params.frame);
    Surface surface{params, std::make_unique<Bitmap>(size.x, size.y, CS_RGB32), false, {}};
    // The surface must be in the map before Restack runs, which looks up its layer there. It
    // starts hidden, until ShowSurface.
    surfaces.emplace(id, std::move(surface));
    stacking.push_back(id);
    Restack(id);
    return id;
}

void HeadlessDisplay::DestroySurface(surface_id id) {
    std::lock_guard guard(lock);
    // Waiters test their condition again only once they hold the lock, so notifying before the
    // erase still lets them see the surface gone.
    changed.notify_all();
    surfaces.erase(id);
    std::erase(stacking, id);
    // Clears each role the surface held, so that later events are not addressed to an id that no
    // longer exists.
    for (surface_id* held : {&grab, &implicitGrab, &focus, &lastUnderPointer}) {
        if (*held == id)
            *held = 0;
    }
}

// Call with `lock` held and with `id` in `surfaces`, as at() throws otherwise. Example: with
// layers 0, 0, 1, 2 in the list, a surface of layer 0 is inserted at index 2, in front of its
// equals and behind the dock.
void HeadlessDisplay::Restack(surface_id id) {
    std::erase(stacking, id);
    int layer = Layer(surfaces.at(id).params);
    // Topmost position within its layer: before the first surface of a higher layer.
    auto at = std::find_if(stacking.begin(), stacking.end(), [&](surface_id other) {
        return Layer(surfaces.at(other).params) > layer;
    });
    stacking.insert(at, id);
}

void HeadlessDisplay::ShowSurface(surface_id id, bool show) {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    if (it == surfaces.end())
        return;
    it->second.shown = show;
    // Showing also raises the surface within its layer. Hiding keeps its place in the list and
    // drops the keyboard focus, but leaves grabs alone.
    if (show)
        Restack(id);
    else if (focus == id)
        focus = 0;
}

void HeadlessDisplay::SetSurfaceFrame(surface_id id, const Rect& frame) {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    if (it == surfaces.end())
        return;
    Surface& surface = it->second;
    IPoint newSize = SizeOf(frame);
    // A mere move keeps the bitmap. A resize makes a new one and carries over the part both sizes
    // share, anchored at the top left, so the content survives until the next Present.
    if (!(newSize == surface.pixels->GetSize())) {
        auto pixels = std::make_unique<Bitmap>(newSize.x, newSize.y, CS_RGB32);
        CopyPixels(surface.pixels.get(), surface.pixels->GetBounds(), pixels.get(), {0, 0});
        surface.pixels = std::move(pixels);
    }
    surface.params.frame = frame;
}

void HeadlessDisplay::RaiseSurface(surface_id id) {
    std::lock_guard guard(lock);
    if (surfaces.count(id))
        Restack(id);
}

void HeadlessDisplay::SetSurfaceTitle(surface_id id, const String& title) {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    if (it != surfaces.end())
        it->second.params.title = title;
}

void HeadlessDisplay::Present(surface_id id, Bitmap* backBuffer, const Rect& rect) {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    if (it == surfaces.end() || !rect.IsValid())
        return;
    // The back buffer and the surface share one coordinate system, so the rectangle lands at its
    // own origin.
    CopyPixels(backBuffer, rect, it->second.pixels.get(),
               {int(std::floor(rect.left)), int(std::floor(rect.top))});
    // Recorded as given, not as clipped, for TakePresented to hand out.
    it->second.presented.push_back(rect);
}

status_t HeadlessDisplay::GrabInput(surface_id id) {
    std::lock_guard guard(lock);
    // Tested before the id, so a foreign grab is reported even for an unknown surface.
    if (foreignGrab)
        return E_WOULD_BLOCK;
    if (!surfaces.count(id))
        return E_BAD_VALUE;
    // Replaces a grab held by another surface; the notification lets WaitForGrab and
    // WaitForAnyGrab look again.
    grab = id;
    changed.notify_all();
    return OK;
}

void HeadlessDisplay::ReleaseGrab() {
    std::lock_guard guard(lock);
    grab = 0;
}

void HeadlessDisplay::SetFocus(surface_id id) {
    std::lock_guard guard(lock);
    if (surfaces.count(id))
        focus = id;
}

void HeadlessDisplay::SetClipboardText(const String& text) {
    std::lock_guard guard(lock);
    clipboard = text;
    // Tells an empty text that was set from a clipboard never filled.
    hasClipboard = true;
}

void HeadlessDisplay::GetClipboardText(std::function<void(bool ok, const String& text)> reply) {
    bool ok;
    String text;
    {
        std::lock_guard guard(lock);
        ok = hasClipboard;
        text = clipboard;
    }
    // Called on the caller's thread with the lock released, so the reply may use the clipboard or
    // other methods of the display.
    reply(ok, text);
}

// --- Input --------------------------------------------------------------------------------

surface_id HeadlessDisplay::SurfaceAtLocked(const Point& screen) const {
    // Walks from the front backwards, so the first shown surface containing the point is the
    // visible one; 0 means bare screen.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const Surface& surface = surfaces.at(*it);
        if (surface.shown && surface.params.frame.ContainsPixel(screen))
            return *it;
    }
    return 0;
}

surface_id HeadlessDisplay::SurfaceAt(const Point& screen) const {
    std::lock_guard guard(lock);
    return SurfaceAtLocked(screen);
}

// An explicit grab beats the implicit one of a held button, and both beat the surface under the
// pointer. Call with `lock` held.
HeadlessDisplay::Target HeadlessDisplay::PointerTarget() const {
    surface_id target = grab ? grab : implicitGrab ? implicitGrab : SurfaceAtLocked(pointer);
    return {target, sink};
}

// The pointer's position plays no part: keys go to the grab, else to the focus, and the id is 0
// when there is neither.
HeadlessDisplay::Target HeadlessDisplay::KeyTarget() const {
    return {grab ? grab : focus, sink};
}

void HeadlessDisplay::MovePointer(const Point& screen) {
    std::lock_guard inject(injectLock);
    Target target;
    surface_id left = 0;
    uint32_t held;
    {
        std::lock_guard guard(lock);
        pointer = screen;
        target = PointerTarget();
        surface_id under = SurfaceAtLocked(screen);
        // Leaving is reported only on moving from a surface to bare screen with no grab. Moving
        // straight onto another surface sends just a PointerMoved for the new one.
        if (lastUnderPointer && under == 0 && !grab && !implicitGrab)
            left = lastUnderPointer;
        lastUnderPointer = under;
        held = buttons;
    }
    if (!target.sink)
        return;
    if (left)
        target.sink->PointerLeft(left);
    else
        target.sink->PointerMoved(target.surface, screen, held);
}

void HeadlessDisplay::PressButton(uint32_t button) {
    InjectButton(true, button);
}

void HeadlessDisplay::ReleaseButton(uint32_t button) {
    InjectButton(false, button);
}

void HeadlessDisplay::InjectButton(bool down, uint32_t button) {
    std::lock_guard inject(injectLock);
    Target target;
    Point at;
    uint32_t held, keys, time;
    {
        std::lock_guard guard(lock);
        // Chosen before the implicit grab changes below, so the last release still goes to the
        // surface that got the first press.
        target = PointerTarget();
        // The first press grabs the pointer for its surface until the last release.
        if (down && buttons == 0 && !grab)
            implicitGrab = target.surface;
        // The buttons are a bit mask. Pressing 1 and then 2 gives 3; releasing 1 leaves 2, so the
        // implicit grab goes on until 2 is released as well.
        buttons = down ? buttons | button : buttons & ~button;
        if (!down && buttons == 0)
            implicitGrab = 0;
        at = pointer;
        held = buttons;
        keys = heldQualifiers;
        // A time fixed through SetButtonTime replaces the clock, which lets a caller control the
        // spacing between clicks.
        time = buttonTime ? *buttonTime : uint32_t(get_system_time() / 1000);
    }
    if (!target.sink)
        return;
    if (down)
        target.sink->ButtonDown(target.surface, at, button, held, keys, time);
    else
        target.sink->ButtonUp(target.surface, at, button, held, keys, time);
}

void HeadlessDisplay::SetButtonTime(std::optional<uint32_t> time) {
    std::lock_guard guard(lock);
    buttonTime = time;
}

// Three separate injections: another thread's events may come between them.
void HeadlessDisplay::Click(const Point& screen, uint32_t button) {
    MovePointer(screen);
    PressButton(button);
    ReleaseButton(button);
}

void HeadlessDisplay::Wheel(const Point& delta) {
    std::lock_guard inject(injectLock);
    Target target;
    Point at;
    {
        std::lock_guard guard(lock);
        target = PointerTarget();
        at = pointer;
    }
    if (target.sink)
        target.sink->Wheel(target.surface, at, delta);
}

void HeadlessDisplay::KeyDown(const String& text, uint32_t qualifiers, const String& rawText) {
    InjectKey(true, text, qualifiers, rawText);
}

void HeadlessDisplay::KeyUp(const String& text, uint32_t qualifiers, const String& rawText) {
    InjectKey(false, text, qualifiers, rawText);
}

void HeadlessDisplay::InjectKey(bool down, const String& text, uint32_t qualifiers,
                                const String& rawText) {
    std::lock_guard inject(injectLock);
    Target target;
    {
        std::lock_guard guard(lock);
        target = KeyTarget();
        // Remembered so that later button events report the same qualifiers, until the next key
        // event replaces them.
        heldQualifiers = qualifiers;
    }
    if (!target.sink)
        return;
    // Without a raw text, the key reports its ordinary text for both.
    const String& raw = rawText.empty() ? text : rawText;
    if (down)
        target.sink->KeyDown(target.surface, text, raw, qualifiers);
    else
        target.sink->KeyUp(target.surface, text, raw, qualifiers);
}

void HeadlessDisplay::PressKey(const String& text, uint32_t qualifiers) {
    KeyDown(text, qualifiers);
    KeyUp(text, qualifiers);
}

void HeadlessDisplay::TypeText(const String& utf8) {
    const std::string& bytes = utf8.str();
    for (size_t i = 0; i < bytes.size();) {
        size_t length = 1;
        // The lead byte tells the length of a UTF-8 sequence: 0xC3 is at least 0xC0 but below
        // 0xE0, so it takes 2 bytes and the character is sent as one key.
        auto lead = uint8_t(bytes[i]);
        if (lead >= 0xf0)
            length = 4;
        else if (lead >= 0xe0)
            length = 3;
        else if (lead >= 0xc0)
            length = 2;
        // A sequence cut off at the end of the text is sent with the bytes that are there, rather
        // than read past the end.
        length = std::min(length, bytes.size() - i);
        PressKey(String(bytes.substr(i, length)));
        i += length;
    }
}

void HeadlessDisplay::RequestClose(surface_id id) {
    std::lock_guard inject(injectLock);
    DisplaySink* target;
    {
        std::lock_guard guard(lock);
        target = sink;
    }
    // Only passes on the request: the surface stays until DestroySurface is called.
    if (target)
        target->CloseRequested(id);
}

void HeadlessDisplay::DropFiles(const Point& screen, const std::vector<String>& uris) {
    std::lock_guard inject(injectLock);
    DisplaySink* target;
    surface_id under;
    {
        std::lock_guard guard(lock);
        target = sink;
        // Looks only at what lies under the given point. Grabs are ignored and the stored pointer
        // position does not change.
        under = SurfaceAtLocked(screen);
    }
    if (target && under)
        target->FilesDropped(under, screen, uris);
}

void HeadlessDisplay::LoseDisplay(const String& reason) {
    std::lock_guard inject(injectLock);
    DisplaySink* target;
    {
        std::lock_guard guard(lock);
        target = sink;
    }
    // Only the sink is told; surfaces and state remain as they were.
    if (target)
        target->DisplayLost(reason);
}

Point HeadlessDisplay::GetPointerPosition() const {
    std::lock_guard guard(lock);
    return pointer;
}

uint32_t HeadlessDisplay::GetButtons() const {
    std::lock_guard guard(lock);
    return buttons;
}

// --- Inspection ---------------------------------------------------------------------------

std::unique_ptr<Bitmap> HeadlessDisplay::Screenshot() const {
    std::lock_guard guard(lock);
    auto screen = std::make_unique<Bitmap>(screenSize.x, screenSize.y, CS_RGB32);
    Fill(screen.get(), BACKGROUND_PIXEL);
    // Painting from back to front lets nearer surfaces cover those behind them; CopyPixels cuts
    // off what lies outside the screen.
    for (surface_id id : stacking) {
        const Surface& surface = surfaces.at(id);
        if (!surface.shown)
            continue;
        const Rect& f = surface.params.frame;
        CopyPixels(surface.pixels.get(), surface.pixels->GetBounds(), screen.get(),
                   {int(std::floor(f.left)), int(std::floor(f.top))});
    }
    return screen;
}

// Gives the surface's own pixels, even when it is hidden or covered by others; null for an unknown
// id.
std::unique_ptr<Bitmap> HeadlessDisplay::Screenshot(surface_id id) const {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    if (it == surfaces.end())
        return nullptr;
    IPoint size = it->second.pixels->GetSize();
    auto copy = std::make_unique<Bitmap>(size.x, size.y, CS_RGB32);
    CopyPixels(it->second.pixels.get(), it->second.pixels->GetBounds(), copy.get(), {0, 0});
    return copy;
}

status_t HeadlessDisplay::WriteScreenshot(const String& path) const {
    // Screenshot returns a copy and has released the lock by then, so writing the file does not
    // hold up the display.
    return write_png(*Screenshot(), path);
}

status_t HeadlessDisplay::WriteScreenshot(surface_id id, const String& path) const {
    auto shot = Screenshot(id);
    return shot ? write_png(*shot, path) : E_NOT_FOUND;
}

std::vector<Rect> HeadlessDisplay::TakePresented(surface_id id) {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    if (it == surfaces.end())
        return {};
    // Empties the list as it hands it out, so each call returns only the rectangles presented
    // since the one before.
    return std::exchange(it->second.presented, {});
}

// Listed from back to front, so the last id is the topmost shown surface.
std::vector<surface_id> HeadlessDisplay::GetStacking() const {
    std::lock_guard guard(lock);
    std::vector<surface_id> shown;
    for (surface_id id : stacking) {
        if (surfaces.at(id).shown)
            shown.push_back(id);
    }
    return shown;
}

bool HeadlessDisplay::IsShown(surface_id id) const {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    return it != surfaces.end() && it->second.shown;
}

Rect HeadlessDisplay::GetSurfaceFrame(surface_id id) const {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    return it == surfaces.end() ? Rect() : it->second.params.frame;
}

SurfaceParams HeadlessDisplay::GetSurfaceParams(surface_id id) const {
    std::lock_guard guard(lock);
    auto it = surfaces.find(id);
    return it == surfaces.end() ? SurfaceParams() : it->second.params;
}

surface_id HeadlessDisplay::GetGrab() const {
    std::lock_guard guard(lock);
    return grab;
}

bool HeadlessDisplay::WaitForGrab(surface_id id, bigtime_t timeout) {
    std::unique_lock guard(lock);
    // The condition is tested before sleeping, so a grab already held returns at once. The lock is
    // released during the wait, which lets GrabInput get in; false means the timeout, in
    // microseconds, ran out.
    return changed.wait_for(guard, std::chrono::microseconds(timeout), [&] { return grab == id; });
}

bool HeadlessDisplay::WaitForAnyGrab(bigtime_t timeout) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::microseconds(timeout), [&] { return grab != 0; });
}

bool HeadlessDisplay::WaitUntilDestroyed(surface_id id, bigtime_t timeout) {
    std::unique_lock guard(lock);
    // Also true at once for an id that is not in the map when the call begins.
    return changed.wait_for(guard, std::chrono::microseconds(timeout),
                            [&] { return surfaces.count(id) == 0; });
}

surface_id HeadlessDisplay::GetFocus() const {
    std::lock_guard guard(lock);
    return focus;
}

} // namespace os
