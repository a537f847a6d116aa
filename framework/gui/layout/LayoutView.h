// os::LayoutView: a view that places the views of a layout tree inside its bounds, when the
// tree is set and again whenever its frame changes size.
//
// Threading: like every view, used on its window's thread or with the window locked.
// Ownership: the layout view owns its root node; it adopts the views of the tree as its own
// children, so they go with it.
#pragma once

#include <memory>

#include "gui/View.h"
#include "gui/layout/LayoutNode.h"

namespace os {

class LayoutView : public View {
public:
    LayoutView(const Rect& frame, const String& name, LayoutNode* root = nullptr,
               uint32_t resizeMask = FOLLOW_ALL, uint32_t flags = 0);
    ~LayoutView() override;

    void SetRoot(LayoutNode* root); // takes ownership; the previous root is deleted
    LayoutNode* GetRoot() const { return root.get(); }
    // Places the views again, e.g. after nodes were added to the tree.
    void InvalidateLayout();

    void Paint(const Rect& updateRect) override; // the background between the views
    void FrameSized(const Point& delta) override;
    Point GetPreferredSize(bool largest) const override;

private:
    void AdoptViews(LayoutNode* node);

    std::unique_ptr<LayoutNode> root;
};

} // namespace os
