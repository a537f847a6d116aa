// DockWindow: the Dock's strip along one edge of a monitor, the monitor's full width and one
// gradient band high, with the plug-ins' views side by side on it.
//
// Threading: it is a window, so its views run on its thread. The application looper adds and
// removes plug-in views with the window locked (AttachPluginView, DetachPluginView).
#pragma once

#include <vector>

#include "gui/Window.h"

enum class DockEdge { Top, Bottom };

class DockWindow : public os::Window {
public:
    static constexpr int STRIP_HEIGHT = 30; // the plug-ins' gradient band
    static constexpr float VIEW_GAP = 4.0f; // between views, and before the first

    // The strip spans the width of `monitor` (screen coordinates) along its `edge`.
    DockWindow(const os::Rect& monitor, DockEdge edge);

    // Call with the window locked. Attaching runs the view's AttachedToWindow and may throw;
    // the view then stays on the strip without whatever the hook did not finish.
    void AttachPluginView(os::View* view); // takes ownership
    // Takes the view off the strip (running DetachedFromWindow) and hands it back; null when
    // the view is not on the strip.
    os::View* DetachPluginView(os::View* view);
    bool HasPluginView(const os::View* view) const;
    const std::vector<os::View*>& GetPluginViews() const { return pluginViews; }

    static os::Rect StripFrame(const os::Rect& monitor, DockEdge edge);

    // The strip goes with the Dock, which takes it apart: a close request (the window
    // manager's, or every window's when the display goes away) would leave the host holding
    // a window that is gone.
    bool OkToQuit() override { return false; }

private:
    void PlaceViews();

    os::View* strip = nullptr;          // observer: the window owns it, and it owns the views
    std::vector<os::View*> pluginViews; // observers, left to right; owned through `strip`
};
