// Pointer input: the menus, the double press that runs "sync", the hover look and the drag
// of the icon.
#include <condition_variable>
#include <mutex>

#include "dock/DockPlugin.h"
#include "dockview/DockDawnrun.h"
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
        os::bigtime_t deadline = lastClickTime + DOUBLE_PRESS_WINDOW;
        if (clock() <= deadline) {
            // A second press can come before the menu of the first took the grab (and so
            // before it could pass the press back here): the menu is not wanted then.
            quickMenu->Close();
            RunSync();
        } else
            OpenMenuAt(quickMenu.get(), position);
        // Taken after the menu opened or "sync" finished, not at the press.
        lastClickTime = clock();
    } else if (buttons == SECONDARY) {
        OpenMenuAt(mainMenu.get(), position);
    }
    os::View::MouseDown(position, buttons);
}

void DockDawnrun::OpenMenuAt(os::Menu* menu, const os::Point& position) {
    menu->Open(ConvertToScreen(position));
}

void DockDawnrun::RunSync() {
    // Started like any program (no fork of this threaded process) but waited for, as the
    // flush must be over before the next press is timed.
    struct Done {
        std::mutex lock;
        std::condition_variable exited;
        bool finished = false;
    };
    auto done = std::make_shared<Done>();
    pid_t pid = StartProgram({"sync"}, [done](pid_t, const ChildExit&) {
        std::lock_guard<std::mutex> hold(done->lock);
        done->finished = true;
        done->exited.notify_all();
    });
    if (pid < 0)
        return;
    std::unique_lock<std::mutex> hold(done->lock);
    done->exited.wait(hold, [&] { return done->finished; });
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
