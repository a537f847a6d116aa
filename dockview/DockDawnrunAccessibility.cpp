/*
 * Offers the icon's two menus to a screen reader, and turns the action number it sends back into a
 * command for HandleDockCommand.
 */
#include "dockview/DockDawnrun.h"

#include "dock/DockPlugin.h"
#include "gui/AccessibleNode.h"

namespace {

// The actions, in the order of their numbers.
constexpr int OPEN_QUICK_LAUNCH = 0;
constexpr int OPEN_MENU = 1;

} // namespace

void DockDawnrun::DescribeAccessible(os::AccessibleNode* node) const {
    View::DescribeAccessible(node);
    node->role = os::AccessibleRole::PushButton;
    node->name = "Dawnrun";
    // Order matters: a request's index 1 is matched against OPEN_MENU, so it must stay the second
    // name here.
    node->actions = {"open quick launch", "open menu"};
}

bool DockDawnrun::PerformAccessible(const os::AccessibleRequest& request) {
    if (request.kind != os::AccessibleRequest::DO_ACTION)
        return false;
    if (request.index == OPEN_QUICK_LAUNCH)
        HandleDockCommand(os::Message(os::DOCK_SHOW_QUICK_MENU));
    else if (request.index == OPEN_MENU)
        HandleDockCommand(os::Message(os::DOCK_SHOW_MAIN_MENU));
    else
        return false;
    // Also true when no menu opened: OpenMenuAtIcon returns silently while the view has no window.
    return true;
}
