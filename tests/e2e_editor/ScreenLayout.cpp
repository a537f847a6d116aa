#include "ScreenLayout.h"

#include <cmath>
#include <memory>
#include <sstream>

#include "dock/DockWindow.h"
#include "editors/DawnrunSettings.h"
#include "gui/Desktop.h"
#include "gui/MenuWindow.h"
#include "gui/widgets/FileRequester.h"
#include "gui/widgets/ListView.h"

namespace e2e {

namespace {

// The icon every plug-in shows on the strip.
constexpr int ICON_SIZE = 24;
// A list view's sunken border, inside its frame.
constexpr float LIST_BORDER = 2;

void CollectFrames(const os::View* view, std::map<std::string, os::Rect>* frames) {
    for (const os::View* child : view->GetChildren()) {
        if (!child->GetName().empty())
            (*frames)[child->GetName().str()] = child->ConvertToWindow(child->GetBounds());
        CollectFrames(child, frames);
    }
}

// Sizes `window` like `box` (X sizes count pixels, frames end on their last pixel) and reads
// the frames its layout gave its views.
ControlMap MapWindow(os::Window& window, const WindowBox& box, const char* listName) {
    window.ResizeTo(float(box.width - 1), float(box.height - 1));
    window.Lock();
    std::map<std::string, os::Rect> frames;
    CollectFrames(window.GetTopView(), &frames);
    float rowHeight = 0;
    if (auto* list = dynamic_cast<os::ListView*>(window.FindView(listName)))
        rowHeight = list->GetRowHeight();
    window.Unlock();
    return ControlMap(box, std::move(frames), rowHeight);
}

} // namespace

Spot ControlMap::Center(const std::string& view) const {
    const auto found = frames.find(view);
    if (found == frames.end())
        return {};
    const os::Rect& frame = found->second;
    return {window.x + int(std::lround((frame.left + frame.right) / 2)),
            window.y + int(std::lround((frame.top + frame.bottom) / 2))};
}

Spot ControlMap::RowCenter(const std::string& listView, int row) const {
    const auto found = frames.find(listView);
    if (found == frames.end())
        return {};
    const os::Rect& frame = found->second;
    // The column titles are one text line high, like a row (a pixel or two taller), so a
    // click aimed as if they were one row still lands well inside the row meant.
    const float y = frame.top + LIST_BORDER + (float(row) + 1.5f) * rowHeight;
    return {window.x + int(std::lround(frame.left + LIST_BORDER + 20)),
            window.y + int(std::lround(y))};
}

WindowBox ControlMap::FirstCellStrip(const std::string& listView, int row) const {
    const auto found = frames.find(listView);
    if (found == frames.end())
        return {};
    const Spot middle = RowCenter(listView, row);
    // Within the first column (the editor's is 100 wide), a few pixels above and below the
    // middle: what the row's name paints is there.
    return {window.x + int(found->second.left + LIST_BORDER) + 2, middle.y - 4, 80, 9};
}

std::string ControlMap::Describe() const {
    std::ostringstream text;
    text << "window " << window.width << "x" << window.height << "+" << window.x << "+" << window.y
         << "; row height " << rowHeight;
    for (const auto& [name, frame] : frames)
        text << "; " << name << " (" << frame.left << "," << frame.top << ")-(" << frame.right
             << "," << frame.bottom << ")";
    return text.str();
}

ControlMap MapStartupEditor(const WindowBox& window) {
    os::Desktop::StartHeadless(); // layout only: the windows are never shown
    DawnrunSettings editor;       // never shown, so never running: it is ours to delete
    return MapWindow(editor, window, "LaunchList");
}

ControlMap MapFileRequester(const WindowBox& window) {
    os::Desktop::StartHeadless();
    os::FileRequester requester;
    return MapWindow(requester, window, "FileList");
}

Spot MenuRowCenter(const WindowBox& menu, const std::vector<std::string>& labels, int index) {
    using os::MenuView;
    int items = 0, separators = 0;
    for (const std::string& label : labels)
        ++(label.empty() ? separators : items);
    // Only the height of an item depends on the font; the menu's height gives it away.
    const float itemHeight = (float(menu.height) - 2 * MenuView::BORDER -
                              float(separators) * MenuView::SEPARATOR_HEIGHT) /
                             float(std::max(items, 1));
    float top = MenuView::BORDER;
    for (int i = 0; i < index; ++i)
        top += labels[size_t(i)].empty() ? MenuView::SEPARATOR_HEIGHT : itemHeight;
    return {menu.x + menu.width / 2, menu.y + int(std::lround(top + itemHeight / 2))};
}

Spot DockIconCenter(const WindowBox& strip) {
    return {strip.x + int(DockWindow::VIEW_GAP) + ICON_SIZE / 2, strip.y + ICON_SIZE / 2};
}

void EndLayoutDesktop() {
    os::Desktop::Shutdown();
}

} // namespace e2e
