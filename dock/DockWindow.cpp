#include "dock/DockWindow.h"

#include <algorithm>

#include "dock/StripView.h"

DockWindow::DockWindow(const os::Rect& monitor, DockEdge edge)
    : os::Window(StripFrame(monitor, edge), "dock", "Dock", os::WND_DOCK | os::WND_NO_BORDER) {
    strip = new StripView(GetBounds());
    AddChild(strip);
}

os::Rect DockWindow::StripFrame(const os::Rect& monitor, DockEdge edge) {
    float right = std::max(monitor.right, monitor.left);
    float top = edge == DockEdge::Top
                    ? monitor.top
                    : std::max(monitor.bottom + 1 - float(STRIP_HEIGHT), monitor.top);
    return os::Rect(monitor.left, top, right, top + STRIP_HEIGHT - 1);
}

void DockWindow::AttachPluginView(os::View* view) {
    pluginViews.push_back(view);
    // Placed before it is attached, so its first paint already has its real frame.
    PlaceViews();
    strip->AddChild(view);
    PlaceViews(); // the preferred size may have changed once the view had its icon
}

os::View* DockWindow::DetachPluginView(os::View* view) {
    auto found = std::find(pluginViews.begin(), pluginViews.end(), view);
    if (found == pluginViews.end())
        return nullptr;
    pluginViews.erase(found);
    if (view->GetParent() == strip)
        strip->RemoveChild(view);
    PlaceViews();
    strip->Invalidate(true);
    return view;
}

bool DockWindow::HasPluginView(const os::View* view) const {
    return std::find(pluginViews.begin(), pluginViews.end(), view) != pluginViews.end();
}

void DockWindow::PlaceViews() {
    float x = VIEW_GAP;
    for (os::View* view : pluginViews) {
        os::Point size = view->GetPreferredSize(false);
        float width = std::max(size.x, 1.0f);
        float height = std::clamp(size.y, 1.0f, float(STRIP_HEIGHT));
        // Top-aligned: the views' own gradient rows then line up with the strip's.
        view->SetFrame(os::Rect(x, 0, x + width - 1, height - 1));
        x += width + VIEW_GAP;
    }
}
