/*
 * Couples a display surface with a tree of views and a back buffer that the views paint into.
 * Damage gathers rectangles and RequestPaint posts a WM_PAINT for them; Flush then walks the tree
 * with PaintTree and presents the result, together with anything drawn directly through
 * PrepareDraw. Frame changes, from the program or the display, meet in ApplyFrame, which replaces
 * the buffer when the size changes. Much of this runs under the looper's lock, which one thread
 * may take again while it holds it. On the way out, views are detached before the looper itself
 * ends.
 */
#include "gui/Window.h"

#include <cerrno>
#include <cmath>
#include <system_error>

#include "graphics/Color.h"
#include "graphics/Painter.h"
#include "gui/AccessibleNode.h"
#include "gui/Desktop.h"
#include "gui/WindowMessages.h"

namespace os {

namespace {

// Edges are inclusive, so a frame from 0 to 99 has a Width of 99 and covers 100 pixels. An empty
// or inverted frame still gives at least 1 by 1.
IPoint PixelSize(const Rect& frame) {
    return {std::max(1, int(std::lround(frame.Width())) + 1),
            std::max(1, int(std::lround(frame.Height())) + 1)};
}

SurfaceParams MakeSurfaceParams(const Rect& frame, const Rect& deviceFrame, const String& name,
                                const String& title, uint32_t flags, const Rect& monitor) {
    SurfaceParams params;
    params.frame = deviceFrame;
    params.title = title;
    params.name = name;
    params.className = program_invocation_short_name;
    if (flags & WND_POPUP) {
        params.flags = SURFACE_POPUP;
    } else if (flags & WND_DOCK) {
        // The dock belongs to the half of the monitor that holds its middle. With a monitor from 0
        // to 1079, a strip from 0 to 63 has its middle at 31.5, below 539.5, and goes to the top;
        // an exact tie goes to the bottom.
        bool top = frame.top + frame.Height() / 2 < monitor.top + monitor.Height() / 2;
        params.flags = top ? SURFACE_DOCK_TOP : SURFACE_DOCK_BOTTOM;
        // Measured on the device frame, so the strut is in display pixels, with one added for the
        // inclusive edge.
        params.strut = int(std::lround(params.frame.Height())) + 1;
    } else {
        params.flags = SURFACE_TOP_LEVEL;
    }
    if (flags & WND_NO_BORDER)
        params.flags |= SURFACE_NO_BORDER;
    if (flags & WND_NOT_RESIZABLE)
        params.flags |= SURFACE_NOT_RESIZABLE;
    if (flags & (WND_NO_FOCUS | WND_POPUP))
        params.flags |= SURFACE_NO_FOCUS;
    if (flags & WND_MODAL)
        params.flags |= SURFACE_MODAL;
    if (flags & WND_DIALOG)
        params.flags |= SURFACE_DIALOG;
    return params;
}

// Pop-ups and dialogs belong to the window whose thread opens them (a menu to the icon
// pressed, an alert to the editor that raised it), so the display can keep them together.
surface_id OpenerSurface(uint32_t flags) {
    if (!(flags & (WND_POPUP | WND_DIALOG | WND_MODAL)))
        return 0;
    // The cast gives null when the calling thread has no looper or one that is not a window; the
    // surface then has no parent.
    auto* opener = dynamic_cast<Window*>(Looper::GetCurrent());
    return opener ? opener->GetSurface() : 0;
}

// Adds `rect` to a damage list, merging rectangles that overlap or touch, so that Flush
// paints every pixel once; a long list collapses into its bounding box.
void AddDamage(std::vector<Rect>& damage, Rect rect) {
    constexpr size_t MAX_RECTS = 8;
    for (size_t i = 0; i < damage.size();) {
        const Rect& other = damage[i];
        // The added 1 makes neighbours count as touching: 0 to 9 and 10 to 19 share no pixel but
        // leave no gap either.
        bool touches = rect.left <= other.right + 1 && other.left <= rect.right + 1 &&
                       rect.top <= other.bottom + 1 && other.top <= rect.bottom + 1;
        if (touches) {
            rect = rect | other;
            damage.erase(damage.begin() + long(i));
            // The grown rectangle may now reach entries that were already passed over, so the
            // search starts again. It ends because each merge removes an entry.
            i = 0;
        } else {
            ++i;
        }
    }
    damage.push_back(rect);
    if (damage.size() > MAX_RECTS) {
        Rect all;
        for (const Rect& r : damage)
            all = all | r;
        damage.assign(1, all);
    }
}

// Pixels are whole: damage always covers the pixels a fractional rectangle touches.
Rect Pixels(const Rect& rect) {
    return {std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right),
            std::ceil(rect.bottom)};
}

} // namespace

Window::Window(const Rect& frame, const String& name, const String& title, uint32_t flags, uint32_t)
    : Window(frame, name, title, flags, Rect()) {}

Window::Window(const Rect& frame, const String& name, const String& title, uint32_t flags,
               const Rect& anchor)
    : Looper(name), desktop(&Desktop::Get()), scale(desktop->GetScale()), frame(frame),
      title(title), flags(flags) {
    // The view tree, back buffer and painter are built before AddWindow hands this window to the
    // desktop, and the tree is attached only once the surface exists.
    topView = std::make_unique<View>(frame.Bounds(), "", FOLLOW_ALL, WID_CLEAR_BACKGROUND);
    topView->SetBgColor(get_default_color(COL_NORMAL));
    ResizeBackBuffer();
    SurfaceParams params = MakeSurfaceParams(frame, DeviceFrame(frame), name, title, flags,
                                             desktop->GetHomeMonitorFrame());
    if (flags & WND_DOCK)
        params.monitor = desktop->GetHomeMonitor();
    params.parent = OpenerSurface(flags);
    params.anchor = scale.ToDevice(anchor); // the surface's coordinates, as its frame
    surface = desktop->AddWindow(this, params);
    topView->AttachTree(this);
}

Window::~Window() {
    AccessibleTree::Withdraw(this);
    {
        LooperLock guard(this);
        if (!detached)
            DetachViews();
        // Destroyed here rather than with the other members, so that the lock is held and the
        // painter and view pointers, declared after topView, still exist while the views go.
        topView.reset();
    }
    desktop->RemoveWindow(this);
}

// --- Views --------------------------------------------------------------------------------

void Window::AddChild(View* view, bool assignHandler) {
    LooperLock guard(this);
    topView->AddChild(view);
    if (assignHandler)
        defaultHandler = view;
}

void Window::RemoveChild(View* view) {
    LooperLock guard(this);
    topView->RemoveChild(view);
}

View* Window::FindView(const String& name) const {
    for (View* child : topView->GetChildren()) {
        if (View* found = child->FindView(name))
            return found;
    }
    return nullptr;
}

// Clears each pointer the window keeps to the view. No hook of the view is called, since it may be
// in the middle of its destruction; focusView is already null when FocusChanged runs.
void Window::ForgetView(View* view) {
    if (focusView == view) {
        focusView = nullptr;
        FocusChanged(view, nullptr);
    }
    if (mouseView == view)
        mouseView = nullptr;
    if (grabView == view)
        grabView = nullptr;
    if (defaultHandler == view)
        defaultHandler = nullptr;
    if (paintingView == view)
        paintingView = nullptr;
}

void Window::SetFocusChild(View* view) {
    if (focusView == view)
        return;
    View* old = focusView;
    // Set before the hooks run, so a view that asks for the focus from Activated sees the new
    // state. CallHook keeps an exception in the old view from stopping the new one being
    // activated.
    focusView = view;
    if (old)
        CallHook(old, [&] { old->Activated(false); });
    if (view)
        CallHook(view, [&] { view->Activated(true); });
    FocusChanged(old, view);
}

void Window::FocusChanged(View*, View*) {}

void Window::DetachViews() {
    detached = true;
    // Works on a copy, so the loop stays valid if detaching a child changes the list.
    for (View* child : std::vector<View*>(topView->GetChildren()))
        child->DetachTree();
}

// --- Showing, focus, geometry -------------------------------------------------------------

void Window::Show(bool show) {
    LooperLock guard(this);
    if (show == visible)
        return;
    // Must be set before Damage below, because RequestPaint posts nothing for a window that is not
    // visible.
    visible = show;
    DisplayBackend* backend = desktop->GetBackend();
    if (show) {
        Damage(GetBounds());
        backend->ShowSurface(surface, true);
        desktop->NoteShown(this, true);
        desktop->RaiseWindow(this);
        if (!IsRunning()) {
            desktop->NoteStarted(this, true);
            // The lock is given up before the thread starts, so that the new thread need not wait
            // for this one to leave Show.
            guard.Release();
            try {
                Run();
            } catch (const std::system_error&) {
                // Without its thread the window could never be closed: take it off again.
                desktop->NoteStarted(this, false);
                // visible is still true here, so this call takes the hiding branch and undoes the
                // steps above; it takes the lock anew.
                Show(false);
                throw;
            }
        }
    } else {
        desktop->ReleaseGrab(this);
        desktop->NoteShown(this, false); // the keyboard goes back where it came from
        backend->ShowSurface(surface, false);
    }
}

void Window::MakeFocus(bool focus) {
    if (focus && (flags & (WND_NO_FOCUS | WND_POPUP)))
        return;
    if (focus)
        desktop->RaiseWindow(this);
    desktop->SetActiveWindow(this, focus);
}

bool Window::IsActive() const {
    return desktop->GetActiveWindow() == this;
}

void Window::CenterInScreen() {
    // On a desktop of several monitors the middle of the whole screen may be the seam
    // between two of them: the application's windows go where its strip is.
    Rect monitor = desktop->GetHomeMonitorFrame();
    // Rounded down to a whole position: 1919 and 400 leave 1519, and half of that, 759.5, becomes
    // 759. A window wider than the monitor gets a negative offset and hangs over both sides.
    MoveTo({monitor.left + std::floor((monitor.Width() - frame.Width()) / 2),
            monitor.top + std::floor((monitor.Height() - frame.Height()) / 2)});
}

void Window::SetFrame(const Rect& newFrame) {
    ApplyFrame(newFrame, false);
}

void Window::MoveTo(const Point& position) {
    SetFrame(frame + (position - frame.LeftTop()));
}

// The sizes are distances between edges, so ResizeTo(99, 49) covers 100 by 50 units.
void Window::ResizeTo(float width, float height) {
    SetFrame({frame.left, frame.top, frame.left + width, frame.top + height});
}

// With `fromDisplay` the surface already has this frame, and sending it back would only echo it. A
// report equal to the current frame ends at the comparison, without hooks or repainting.
void Window::ApplyFrame(const Rect& newFrame, bool fromDisplay) {
    LooperLock guard(this);
    Rect old = frame;
    if (old == newFrame)
        return;
    frame = newFrame;
    if (!fromDisplay)
        desktop->GetBackend()->SetSurfaceFrame(surface, DeviceFrame(newFrame));
    // Both can change at once: moving only the left edge from 0 to 10 gives sized.x = -10 and
    // moved.x = 10, so both hooks run, FrameSized first.
    Point sized{newFrame.Width() - old.Width(), newFrame.Height() - old.Height()};
    Point moved{newFrame.left - old.left, newFrame.top - old.top};
    if (sized.x != 0 || sized.y != 0) {
        ResizeBackBuffer();
        topView->SetFrame(newFrame.Bounds());
        // The new buffer holds none of the old picture and old rectangles may lie outside it, so
        // one rectangle over the whole window replaces them. A plain move keeps the buffer and
        // needs no painting.
        damage.clear();
        Damage(GetBounds());
        CallHook(this, [&] { FrameSized(sized); });
    }
    if (moved.x != 0 || moved.y != 0)
        CallHook(this, [&] { FrameMoved(moved); });
}

void Window::SetTitle(const String& newTitle) {
    title = newTitle;
    desktop->GetBackend()->SetSurfaceTitle(surface, newTitle);
}

void Window::FrameSized(const Point&) {}
void Window::FrameMoved(const Point&) {}
void Window::WindowActivated(bool) {}

// --- Ending -------------------------------------------------------------------------------

void Window::Quit() {
    {
        // The lock must be released before Looper::Quit, which deletes the window; a guard still
        // alive then would unlock a destroyed object.
        LooperLock guard(this);
        if (visible)
            Show(false);
        if (!detached)
            DetachViews();
    }
    Looper::Quit();
}

// --- Painting -----------------------------------------------------------------------------

Rect Window::DeviceFrame(const Rect& windowFrame) const {
    return scale.FrameToDevice(windowFrame, desktop->GetBackend()->GetScreenSize());
}

void Window::ResizeBackBuffer() {
    // A window larger than the painter can draw keeps the part it can draw, rather than
    // showing nothing but black.
    IPoint size = PixelSize(DeviceFrame(frame));
    size = {std::min(size.x, Painter::MAX_TARGET_SIDE), std::min(size.y, Painter::MAX_TARGET_SIDE)};
    // The painter points into the old bitmap, so it goes first. Its replacement starts without the
    // scale, which has to be set each time.
    painter.reset();
    backBuffer = std::make_unique<Bitmap>(size.x, size.y, CS_RGB32);
    painter = std::make_unique<Painter>(backBuffer.get());
    painter->SetScale(scale.GetFactor());
}

void Window::RepaintInNewColours() {
    // Views read the scheme as they paint; only the window's own background is kept.
    topView->SetBgColor(get_default_color(COL_NORMAL));
    Damage(GetBounds());
}

void Window::Damage(const Rect& windowRect) {
    Rect rect = Pixels(windowRect) & GetBounds();
    if (!rect.IsValid() || detached)
        return;
    AddDamage(damage, rect);
    RequestPaint();
}

void Window::RequestPaint() {
    // One WM_PAINT serves all damage gathered until it is handled. A failed post leaves
    // paintPending false, so the next damage tries again.
    if (paintPending || !visible)
        return;
    // From the window's own thread a full port refuses at once; the damage then waits for
    // the Flush that follows the message being handled.
    paintPending = PostMessage(WM_PAINT, this, nullptr, 0) == OK;
}

Rect Window::VisibleRect(const View* view) const {
    Rect visibleRect = view->ConvertToWindow(view->GetBounds());
    // The walk starts at the view itself; a single hidden ancestor makes the result invalid.
    for (const View* v = view; v; v = v->GetParent()) {
        if (!v->IsVisible())
            return Rect();
        visibleRect = visibleRect & v->ConvertToWindow(v->GetBounds());
    }
    return visibleRect & GetBounds();
}

Painter* Window::PrepareDraw(View* view) {
    // Inside Paint the painter already has this view's origin and its clip to the damage.
    if (view == paintingView)
        return painter.get();
    // Drawing outside Flush: clip to the view and present what it drew at the next Flush.
    Rect visibleRect = VisibleRect(view);
    painter->SetOrigin(view->ConvertToWindow(Point()));
    painter->SetClip(visibleRect);
    // The painter now has another origin and clip. If this happened during some view's Paint, that
    // view's next call must come through here and set its own again.
    paintingView = nullptr;
    if (visibleRect.IsValid()) {
        drawnDirectly.push_back(visibleRect);
        RequestPaint();
    }
    return painter.get();
}

void Window::PaintTree(View* view, const Rect& damaged, const Rect& parentVisible) {
    if (!view->IsVisible())
        return;
    // Children receive visibleRect, not the clip, so it carries only the limits of their
    // ancestors; the damage is applied afresh at each level.
    Rect visibleRect = view->ConvertToWindow(view->GetBounds()) & parentVisible;
    Rect clip = visibleRect & damaged;
    if (!clip.IsValid())
        return;
    painter->SetOrigin(view->ConvertToWindow(Point()));
    painter->SetClip(clip);
    // The view painted before may have left another mode behind.
    painter->SetMode(DM_COPY);
    // Paint expects the view's own coordinates: a clip starting at x = 30 in a view whose origin
    // is at 20 starts at 10.
    Rect update = clip - view->ConvertToWindow(Point());
    if (view->GetFlags() & WID_CLEAR_BACKGROUND)
        painter->FillRect(update, view->GetBgColor());
    if (view->GetFlags() & WID_WILL_DRAW) {
        paintingView = view;
        CallHook(view, [&] { view->Paint(update); });
        paintingView = nullptr;
    }
    // Painted after their parent, so they lie above it; copied because a Paint hook may change the
    // list.
    for (View* child : std::vector<View*>(view->GetChildren()))
        PaintTree(child, damaged, visibleRect);
}

void Window::Flush() {
    LooperLock guard(this);
    // Taken out before painting, so damage reported by a Paint hook lands in a fresh list for the
    // next Flush instead of changing the one being walked.
    std::vector<Rect> painted = std::move(damage);
    damage.clear();
    // A hidden window drops both lists; Show damages the whole window when it returns.
    if (visible && !detached) {
        for (const Rect& rect : painted)
            PaintTree(topView.get(), rect, GetBounds());
        // Joined only after the painting loop: these areas are presented, but painting them again
        // would wipe out what was drawn directly.
        for (const Rect& rect : drawnDirectly)
            AddDamage(painted, rect);
        for (const Rect& rect : painted)
            desktop->GetBackend()->Present(surface, backBuffer.get(), scale.ToDevice(rect));
    }
    drawnDirectly.clear();
}

void Window::Sync() {
    Flush();
    desktop->GetBackend()->Sync();
}

} // namespace os
