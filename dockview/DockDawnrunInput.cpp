// Pointer input: the menus, the double press that runs "sync", the hover look and the drag
// of the icon.
#include "dock/DockPlugin.h"
#include "dockview/DockDawnrun.h"
#include "gui/DoubleClick.h"
#include "gui/Window.h"
#include "launch/Process.h"

namespace {

constexpr uint32_t PRIMARY = 1;
constexpr uint32_t SECONDARY = 2;
constexpr int HOVER_TRANSITION = 0; // the one transition that shows the highlighted icon
constexpr int EXIT_TRANSITION = 2;
constexpr int OUTSIDE_TRANSITION = 3;
constexpr int32_t HIGHLIGHT_FILTER = 2;
constexpr uint32_t FILTERED_BITMAP_FLAGS = 2;

} // namespace

void DockDawnrun::MouseDown(const os::Point& position, uint32_t buttons) {
    MakeFocus(true);
    if (buttons == PRIMARY) {
        const os::Point screen = ConvertToScreen(position);
        // The press's own time, not the time it is handled: a second press that lands on the
        // menu of the first comes back from it later than it was made.
        const uint32_t time = GetWindow()->GetButtonTime();
        if (lastClickTime && os::IsWithinDoubleClickTime(*lastClickTime, time) &&
            os::IsWithinDoubleClickDistance(lastClickPosition, screen)) {
            // A second press can come before the menu of the first took the grab (and so
            // before it could pass the press back here): the menu is not wanted then.
            quickMenu->Close();
            RunSync();
        } else {
            // A change whose message is still on its way is taken here: the menu that opens
            // is the list as it is now.
            QuickListChanged();
            OpenMenuAt(quickMenu.get(), position);
        }
        lastClickTime = time;
        lastClickPosition = screen;
    } else if (buttons == SECONDARY) {
        OpenMenuAt(mainMenu.get(), position);
    }
    os::View::MouseDown(position, buttons);
}

void DockDawnrun::OpenMenuAt(os::Menu* menu, const os::Point& position, bool byKeyboard) {
    // Beside the strip, under the icon, not at the pointer: below a strip along the top edge,
    // above one along the bottom, never covering the icon or the strip's band.
    const os::Rect bounds = GetBounds();
    const os::Point topLeft = ConvertToScreen(bounds.LeftTop());
    const os::Rect strip = GetWindow()->GetFrame();
    const os::Rect anchor(topLeft.x, strip.top, topLeft.x + bounds.Width(), strip.bottom);
    menu->Open(ConvertToScreen(position), anchor, byKeyboard);
}

void DockDawnrun::OpenMenuAtIcon(os::Menu* menu) {
    if (!GetWindow())
        return;
    const os::Rect bounds = GetBounds();
    OpenMenuAt(menu, os::Point((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2),
               true);
}

// Started and left to the child reaper: waiting here would hold the Dock's window thread
// (every view on the strip) for as long as the flush takes, which on a slow or hung disk
// has no bound. Its exit status says nothing the user could act on.
void DockDawnrun::RunSync() {
    StartProgram({"sync"});
}

void DockDawnrun::MouseMove(const os::Point& position, int transition, uint32_t buttons,
                            os::Message* dragData) {
    if (transition != HOVER_TRANSITION) {
        showPlainIcon = true;
        RepaintAll();
    } else if (showPlainIcon && icon) {
        os::Bitmap* bitmap = icon->GetBitmap();
        showPlainIcon = false;
        if (!filteredIcon)
            BuildFilteredIcon(bitmap);
        RepaintAll();
    }
    if (dragArmed && transition != EXIT_TRANSITION && transition != OUTSIDE_TRANSITION)
        BeginIconDrag();
    os::View::MouseMove(position, transition, buttons, dragData);
}

void DockDawnrun::BuildFilteredIcon(os::Bitmap* bitmap) {
    const uint8_t* pixels = bitmap->LockRaster();
    os::Point size = icon->GetSize();
    filteredIcon =
        std::make_unique<os::BitmapImage>(pixels, os::IPoint(int32_t(size.x), int32_t(size.y)),
                                          bitmap->GetColorSpace(), FILTERED_BITMAP_FLAGS);
    filteredIcon->ApplyFilter(os::Message(HIGHLIGHT_FILTER));
    bitmap->UnlockRaster();
    filteredIcon->BitmapChanged();
}

void DockDawnrun::RepaintAll() {
    Invalidate(GetBounds(), false);
    Flush();
}

void DockDawnrun::BeginIconDrag() {
    dragging = true;
    os::Rect bounds = icon ? icon->GetBounds() : os::Rect(0, 0, 0, 0);
    os::Message dragMessage(0);
    BeginDrag(&dragMessage, os::Point(0.5f * bounds.Width(), 0.5f * bounds.Height()),
              icon ? icon->GetBitmap() : nullptr, nullptr);
    dragArmed = false;
    Paint(GetBounds());
}

void DockDawnrun::MouseUp(const os::Point& position, uint32_t buttons, os::Message* dragData) {
    if (DropIfDragged(position))
        return;
    dragging = false;
    dragArmed = false;
    os::View::MouseUp(position, buttons, dragData);
}

bool DockDawnrun::DropIfDragged(const os::Point& position) {
    if (!dragging || !(position.y > DROP_DISTANCE))
        return false;
    os::Message drop(os::DOCK_DROP_PLUGIN);
    drop.AddPointer("plugin", plugin);
    dockLooper->PostMessage(drop, dockLooper, nullptr);
    Paint(GetBounds());
    return true;
}
