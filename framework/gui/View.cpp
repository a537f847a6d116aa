/*
 * Keeps a tree of rectangles that share one window's painter, and turns changes of tree or
 * geometry into damage for that window. A drawing call goes through BeginDraw to
 * Window::PrepareDraw, which supplies the painter with origin and clip; a repaint starts as
 * Window::Damage and comes back later as Paint. AttachTree and DetachTree walk a subtree into and
 * out of a window, and outside one the drawing and damage calls have no effect on the screen.
 * Frames are in the parent's coordinates with inclusive edges, so a width is one less than the
 * count of pixels.
 */
#include "gui/View.h"

#include <algorithm>

#include "graphics/Painter.h"
#include "gui/Window.h"

namespace os {

View::View(const Rect& frame, const String& name, uint32_t resizeMask, uint32_t flags)
    : Handler(name), frame(frame), resizeMask(resizeMask), flags(flags) {}

// DetachedFromWindow is not called from here: a view deleted while attached is just dropped from
// the window's pointers and handlers, so a subclass cannot count on that hook for its clean-up.
View::~View() {
    // Children first: each unlinks itself from us.
    while (!children.empty())
        delete children.back();
    if (window)
        window->ForgetView(this);
    if (window && GetLooper())
        window->RemoveHandler(this);
    if (parent)
        std::erase(parent->children, this);
}

// --- Hooks: the defaults do nothing -------------------------------------------------------

void View::AttachedToWindow() {}
void View::DetachedFromWindow() {}
void View::Paint(const Rect&) {}
void View::MouseMove(const Point&, int, uint32_t, Message*) {}
void View::MouseDown(const Point&, uint32_t) {}
void View::MouseUp(const Point&, uint32_t, Message*) {}
void View::WheelMoved(const Point&) {}
void View::KeyDown(const char*, const char*, uint32_t) {}
void View::KeyUp(const char*, const char*, uint32_t) {}
void View::Activated(bool) {}
void View::FrameMoved(const Point&) {}
void View::FrameSized(const Point&) {}

Point View::GetPreferredSize(bool) const {
    return {frame.Width(), frame.Height()};
}

// --- Tree ---------------------------------------------------------------------------------

void View::AddChild(View* child, bool) {
    if (!child || child->parent == this)
        return;
    // Leaving the old parent first runs the detach hooks and clears the child's window pointer, so
    // that AttachTree below starts from a detached subtree.
    if (child->parent)
        child->parent->RemoveChild(child);
    children.push_back(child);
    // Set before AttachTree, so that AttachedToWindow already sees the parent and can convert
    // coordinates.
    child->parent = this;
    if (window) {
        child->AttachTree(window);
        child->Invalidate();
    }
}

void View::RemoveChild(View* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    if (window && child->visible)
        DamageInParent(child->frame);
    child->SetWindow(nullptr);
    // Looked up again because SetWindow runs the detach hooks, and a hook that changes this list
    // would leave `it` invalid.
    children.erase(std::find(children.begin(), children.end(), child));
    child->parent = nullptr;
}

View* View::FindView(const String& viewName) {
    if (GetName() == viewName)
        return this;
    for (View* child : children) {
        if (View* found = child->FindView(viewName))
            return found;
    }
    return nullptr;
}

void View::SetWindow(Window* newWindow) {
    if (window == newWindow)
        return;
    if (window)
        DetachTree();
    if (newWindow)
        AttachTree(newWindow);
}

// Parents attach before their children, and detach after them.
void View::AttachTree(Window* newWindow) {
    // The window pointer and the handler are in place before the hook, so AttachedToWindow can
    // already draw, invalidate or take the focus. The loop runs over a copy because a hook may add
    // children, which would invalidate iterators into the real list.
    window = newWindow;
    window->AddHandler(this);
    AttachedToWindow();
    for (View* child : std::vector<View*>(children))
        child->AttachTree(newWindow);
}

// Mirrors AttachTree: the hook runs while `window` is still set, and the pointer is cleared last
// because ForgetView and RemoveHandler are called through it.
void View::DetachTree() {
    for (View* child : std::vector<View*>(children))
        child->DetachTree();
    DetachedFromWindow();
    window->ForgetView(this);
    window->RemoveHandler(this);
    window = nullptr;
}

// --- Geometry -----------------------------------------------------------------------------

void View::SetFrame(const Rect& newFrame) {
    Rect old = frame;
    if (old == newFrame)
        return;
    frame = newFrame;
    Point moved{newFrame.left - old.left, newFrame.top - old.top};
    Point sized{newFrame.Width() - old.Width(), newFrame.Height() - old.Height()};
    // The old place shows what lay behind the view and the new one shows the view itself, so both
    // are damaged.
    if (window && visible) {
        DamageInParent(old);
        DamageInParent(newFrame);
    }
    // The children are laid out first, so FrameSized sees their new frames and may override them.
    // A pure move leaves them alone, as their frames are relative to this view.
    if (sized.x != 0 || sized.y != 0) {
        LayoutChildren(sized);
        FrameSized(sized);
    }
    if (moved.x != 0 || moved.y != 0)
        FrameMoved(moved);
}

void View::MoveTo(const Point& position) {
    SetFrame(frame + (position - frame.LeftTop()));
}

void View::ResizeTo(float width, float height) {
    SetFrame({frame.left, frame.top, frame.left + width, frame.top + height});
}

// Each edge follows the parent's edge of the same side when the mask says so; a view that
// follows only the right (bottom) edge keeps its size and moves.
void View::LayoutChildren(const Point& delta) {
    // With a parent 20 wider, a child spanning 10 to 50 becomes 30 to 70 when it follows only the
    // right edge, 10 to 70 when it follows left and right, and stays as it is otherwise. SetFrame
    // carries the change on to grandchildren.
    for (View* child : std::vector<View*>(children)) {
        uint32_t mask = child->resizeMask;
        Rect f = child->frame;
        if (mask & FOLLOW_RIGHT) {
            f.right += delta.x;
            if (!(mask & FOLLOW_LEFT))
                f.left += delta.x;
        }
        if (mask & FOLLOW_BOTTOM) {
            f.bottom += delta.y;
            if (!(mask & FOLLOW_TOP))
                f.top += delta.y;
        }
        child->SetFrame(f);
    }
}

// Walks up to the top view, at each level taking off the scroll offset and adding the frame's
// corner. For a view at x 10 scrolled by 30, in a parent at x 5, content x 42 becomes 42 - 30 + 10
// = 22, then 27.
Point View::ConvertToWindow(const Point& point) const {
    Point result = point;
    for (const View* view = this; view; view = view->parent)
        result = result - view->scrollOffset + view->frame.LeftTop();
    return result;
}

Point View::ConvertFromWindow(const Point& point) const {
    // The conversion is a pure shift, so subtracting the place where the view's origin lands
    // undoes it.
    return point - ConvertToWindow(Point());
}

Rect View::ConvertToWindow(const Rect& rect) const {
    return rect + ConvertToWindow(Point());
}

Point View::ConvertToScreen(const Point& point) const {
    Point result = ConvertToWindow(point);
    return window ? result + window->GetFrame().LeftTop() : result;
}

Point View::ConvertFromScreen(const Point& point) const {
    Point inWindow = window ? point - window->GetFrame().LeftTop() : point;
    return ConvertFromWindow(inWindow);
}

void View::ScrollTo(const Point& offset) {
    if (offset == scrollOffset)
        return;
    scrollOffset = offset;
    Invalidate(true);
}

void View::Show(bool show) {
    if (visible == show)
        return;
    visible = show;
    // Invalidate would do nothing here once the view is hidden; damaging through the parent also
    // repaints the area a hidden view gives up.
    if (window)
        DamageInParent(frame);
}

void View::DamageInParent(const Rect& frameInParent) {
    if (!window)
        return;
    // The top view has no parent; its frame is already in window coordinates.
    window->Damage(parent ? parent->ConvertToWindow(frameInParent) : frameInParent);
}

// --- Focus --------------------------------------------------------------------------------

void View::MakeFocus(bool focus) {
    if (!window)
        return;
    // Giving up the focus has an effect only for the view that holds it, so it cannot take it from
    // another.
    if (focus)
        window->SetFocusChild(this);
    else if (HasFocus())
        window->SetFocusChild(nullptr);
}

bool View::HasFocus() const {
    return window && window->GetFocusChild() == this;
}

// --- Drawing ------------------------------------------------------------------------------

Painter* View::GetPainter() const {
    return window ? window->painter.get() : nullptr;
}

Painter* View::BeginDraw() {
    if (!window)
        return nullptr;
    Painter* painter = window->PrepareDraw(this);
    // The painter is shared by the window's views, so the mode is set again for each drawing call.
    if (painter)
        painter->SetMode(drawingMode);
    return painter;
}

void View::DrawLine(const Point& from, const Point& to) {
    if (Painter* painter = BeginDraw())
        painter->DrawLine(from, to, fgColor);
    // The pen moves even when there is no painter, so a chain of lines keeps its positions outside
    // a window.
    penPosition = to;
}

void View::DrawLine(const Point& to) {
    DrawLine(penPosition, to);
}

void View::StrokeRect(const Rect& rect) {
    if (Painter* painter = BeginDraw())
        painter->StrokeRect(rect, fgColor);
}

void View::FillRect(const Rect& rect) {
    FillRect(rect, fgColor);
}

void View::FillRect(const Rect& rect, const Color32_s& colour) {
    if (Painter* painter = BeginDraw())
        painter->FillRect(rect, colour);
}

void View::EraseRect(const Rect& rect) {
    if (Painter* painter = BeginDraw()) {
        // Overrides the view's mode for this one fill; the next BeginDraw restores it.
        painter->SetMode(DM_COPY);
        painter->FillRect(rect, bgColor);
    }
}

void View::DrawString(const String& text) {
    DrawString(penPosition, text);
}

void View::DrawString(const Point& baseline, const String& text) {
    if (Painter* painter = BeginDraw())
        painter->DrawString(baseline, text, fgColor, fontSize, fontBold);
    penPosition = {baseline.x + GetStringWidth(text), baseline.y};
}

float View::GetStringWidth(const String& text) const {
    return Painter::StringWidth(text, fontSize, fontBold);
}

View::FontHeight View::GetFontHeight() const {
    FontHeight height{};
    Painter::FontMetrics(fontSize, fontBold, &height.ascender, &height.descender, &height.lineGap);
    return height;
}

void View::DrawBitmap(const Bitmap* bitmap, const Rect& source, const Rect& destination) {
    if (!bitmap)
        return;
    if (Painter* painter = BeginDraw())
        painter->DrawBitmap(bitmap, source, destination);
}

// --- Damage -------------------------------------------------------------------------------

void View::Invalidate(const Rect& rect, bool) {
    // Children lie inside their parent, so damaging the parent's area repaints them too.
    if (window && visible)
        window->Damage(ConvertToWindow(rect & GetBounds()));
}

void View::Invalidate(bool recursive) {
    Invalidate(GetBounds(), recursive);
}

void View::Flush() {
    if (window)
        window->Flush();
}

void View::Sync() {
    if (window)
        window->Sync();
}

void View::BeginDrag(Message*, const Point&, const Bitmap*, Handler*) {}

} // namespace os
