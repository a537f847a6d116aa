// What an open menu tells assistive technology (gui/AccessibleNode.h): a menu of items, each
// with its label, its enabled state and the action that chooses it.
#include "gui/AccessibleNode.h"
#include "gui/MenuWindow.h"

namespace os {

void MenuView::DescribeAccessible(AccessibleNode* node) const {
    // The base description has to come first: the role set next replaces the base's, and the items
    // below read STATE_SHOWING from this node.
    View::DescribeAccessible(node);
    node->role = AccessibleRole::Menu;
    const Point screen = ConvertToScreen(Point(0, 0));
    for (int index = 0; index < int(entries.size()); ++index) {
        const MenuEntry& entry = entries[size_t(index)];
        AccessibleNode item;
        item.owner = GetToken();
        // The part is the index in entries, separators included, and PerformAccessible gets it
        // back as request.part. With Open, a separator and Quit, Quit is part 2.
        item.part = index;
        item.role = entry.separator ? AccessibleRole::Separator : AccessibleRole::MenuItem;
        item.name = entry.label;
        const Rect frame = ItemFrame(index);
        // Moves the item's frame from view to screen coordinates: a top of 20 in a view whose
        // origin is at y 200 becomes 220.
        item.extents = Rect(frame.left + screen.x, frame.top + screen.y, frame.right + screen.x,
                            frame.bottom + screen.y);
        item.Set(STATE_VISIBLE);
        item.Set(STATE_SHOWING, node->Has(STATE_SHOWING));
        if (!entry.separator) {
            item.Set(STATE_ENABLED, entry.enabled);
            item.Set(STATE_SENSITIVE, entry.enabled);
            item.Set(STATE_SELECTABLE);
            item.Set(STATE_SELECTED, index == highlighted);
            // The highlighted item is reported as both selected and focused, which matches SELECT
            // and FOCUS both calling Highlight.
            item.Set(STATE_FOCUSED, index == highlighted);
            item.actions = {"click"};
        }
        node->children.push_back(std::move(item));
    }
}

bool MenuView::PerformAccessible(const AccessibleRequest& request) {
    if (!IsChoosable(request.part))
        return false;
    switch (request.kind) {
    case AccessibleRequest::DO_ACTION:
        // Each item offers a single action, "click", so 0 is the one valid index.
        if (request.index != 0)
            return false;
        Choose(request.part);
        return true;
    case AccessibleRequest::SELECT:
    case AccessibleRequest::FOCUS:
        Highlight(request.part);
        return true;
    default:
        return false;
    }
}

} // namespace os
