// Where to click in the Dock's windows, worked out without pictures.
//
// The editor and the file requester are laid out by the framework's own layout code: the
// same classes the plug-in shows are built here on a headless desktop, never shown, sized
// like the windows on the X server, and the frames of their named views read back. The rows
// of a menu follow from its window's height and the menu view's published measures, the Dock
// icon from the strip's published spacing.
// Threading: the test's thread only; the windows built here never run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "XSession.h"
#include "core/Geometry.h"

namespace e2e {

struct Spot {
    int x = 0, y = 0; // on the screen
};

// The views of one window, by name, in window coordinates.
class ControlMap {
public:
    ControlMap() = default;
    ControlMap(const WindowBox& window, std::map<std::string, os::Rect> frames, float rowHeight)
        : window(window), frames(std::move(frames)), rowHeight(rowHeight) {}

    bool Has(const std::string& view) const { return frames.count(view) != 0; }
    // The middle of a view, on the screen.
    Spot Center(const std::string& view) const;
    // The middle of a row of a list view, on the screen (the list is not scrolled).
    Spot RowCenter(const std::string& listView, int row) const;
    // A strip of the first column of that row, where its text is, on the screen.
    WindowBox FirstCellStrip(const std::string& listView, int row) const;
    // The views' frames as text, for failure messages and the report.
    std::string Describe() const;

private:
    WindowBox window;
    std::map<std::string, os::Rect> frames;
    float rowHeight = 0;
};

// A start-up editor laid out at `window`'s size. Its list file is read from the HOME of
// this process, which should be a folder of its own.
ControlMap MapStartupEditor(const WindowBox& window);
// A file requester laid out at `window`'s size.
ControlMap MapFileRequester(const WindowBox& window);

// The middle of row `index` of a pop-up menu whose rows are `labels`, separators given as "".
Spot MenuRowCenter(const WindowBox& menu, const std::vector<std::string>& labels, int index);
// The middle of the first plug-in's icon on a strip whose window is `strip`.
Spot DockIconCenter(const WindowBox& strip);

// Ends the headless desktop the maps were made on.
void EndLayoutDesktop();

} // namespace e2e
