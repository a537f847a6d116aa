#include "gui/layout/LayoutView.h"

namespace os {

LayoutView::LayoutView(const Rect& frame, const String& name, LayoutNode* newRoot,
                       uint32_t resizeMask, uint32_t flags)
    : View(frame, name, resizeMask, flags) {
    SetBgColor(get_default_color(COL_NORMAL));
    if (newRoot != nullptr)
        SetRoot(newRoot);
}

// The tree goes before the views it placed: View's destructor deletes them afterwards.
LayoutView::~LayoutView() = default;

void LayoutView::SetRoot(LayoutNode* newRoot) {
    root.reset(newRoot);
    InvalidateLayout();
}

void LayoutView::InvalidateLayout() {
    if (root == nullptr)
        return;
    // Runs before each layout, so views of nodes added since the last call have their parent by
    // the time they are placed.
    AdoptViews(root.get());
    root->Layout(GetBounds());
    Invalidate(true);
}

void LayoutView::Paint(const Rect& updateRect) {
    // The scheme's colour as it is now, so that a switch to a dark desktop repaints it too.
    FillRect(updateRect, get_default_color(COL_NORMAL));
}

void LayoutView::FrameSized(const Point& delta) {
    View::FrameSized(delta);
    InvalidateLayout();
}

Point LayoutView::GetPreferredSize(bool largest) const {
    if (root == nullptr)
        return View::GetPreferredSize(largest);
    return largest ? root->GetMaxSize() : root->GetMinSize();
}

void LayoutView::AdoptViews(LayoutNode* node) {
    // The parent check lets this run repeatedly without adding a view twice.
    if (View* view = node->GetView(); view != nullptr && view->GetParent() != this)
        AddChild(view);
    for (auto& child : node->GetChildren())
        AdoptViews(child.get());
}

} // namespace os
