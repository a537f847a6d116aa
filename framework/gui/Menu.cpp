/*
 * Keeps a menu's list of owned items and shows it as a pop-up window that runs on a thread of its
 * own. Open turns the items into self-contained entries, measures and places them, and hands them
 * to a new MenuWindow. From then on the menu and the window share only the PopupState, which both
 * hold through a shared pointer and which its mutex guards. Close empties that state and posts a
 * close message, so the menu counts as closed before the window has gone. Choose closes first and
 * then invokes the item.
 */
#include "gui/Menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "gui/Desktop.h"
#include "gui/MenuWindow.h"
#include "gui/PopupPlacement.h"

namespace os {

// --- MenuItem -----------------------------------------------------------------------------

MenuItem::MenuItem(const String& label, Message* message, const String& shortcut, Image* image)
    : Invoker(message), label(label), shortcut(shortcut), image(image) {}

MenuItem::~MenuItem() = default;

MenuSeparator::MenuSeparator() : MenuItem("", nullptr) {}

// --- Menu: the items ----------------------------------------------------------------------

Menu::Menu(const Rect& frame, const String& title, MenuLayout_e layout, uint32_t resizeMask,
           uint32_t flags)
    : View(frame, title, resizeMask, flags), title(title), layout(layout) {}

Menu::~Menu() {
    Close();
    for (MenuItem* item : items)
        delete item;
}

// The new item has no menu yet and goes in at the end, so the checks in the indexed AddItem cannot
// refuse it and it is not leaked.
bool Menu::AddItem(const String& label, Message* message, const String& shortcut, Image* image) {
    return AddItem(new MenuItem(label, message, shortcut, image));
}

bool Menu::AddItem(MenuItem* item) {
    return AddItem(item, int(items.size()));
}

// An index past the end, or an item already in a menu, is refused; the item then stays
// the caller's.
bool Menu::AddItem(MenuItem* item, int index) {
    // An index equal to the count appends: with three items, 0 to 3 are accepted and 4 is refused.
    if (!item || item->superMenu || index < 0 || index > int(items.size()))
        return false;
    items.insert(items.begin() + index, item);
    item->superMenu = this;
    return true;
}

// Clearing superMenu lets the item be added to a menu again. Remove an item before deleting it
// yourself: its destructor does not take it out of the list, and ~Menu would delete it a second
// time.
MenuItem* Menu::RemoveItem(int index) {
    if (index < 0 || index >= int(items.size()))
        return nullptr;
    MenuItem* item = items[size_t(index)];
    items.erase(items.begin() + index);
    item->superMenu = nullptr;
    return item;
}

MenuItem* Menu::GetItemAt(int index) const {
    return index >= 0 && index < int(items.size()) ? items[size_t(index)] : nullptr;
}

MenuItem* Menu::FindItem(const String& label) const {
    auto it = std::find_if(items.begin(), items.end(),
                           [&](MenuItem* item) { return item->GetLabel() == label; });
    return it == items.end() ? nullptr : *it;
}

// Compares addresses only and never follows the pointer; null or another menu's item gives -1.
int Menu::IndexOf(const MenuItem* item) const {
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : int(it - items.begin());
}

status_t Menu::SetTargetForItems(Handler* target) {
    for (MenuItem* item : items)
        item->SetTarget(target);
    return OK;
}

// --- Menu: on screen ----------------------------------------------------------------------

namespace {

// The pop-up draws on its own thread, and an image belongs to the thread that uses it: the
// pop-up gets pixels of its own.
std::unique_ptr<BitmapImage> CopyOfImage(Image* image) {
    Bitmap* bitmap = image ? image->GetBitmap() : nullptr;
    if (!bitmap || bitmap->GetSize().x <= 0 || bitmap->GetSize().y <= 0)
        return nullptr;
    const IPoint size = bitmap->GetSize();
    const size_t rowBytes = size_t(size.x) * 4;
    std::vector<uint8_t> pixels(rowBytes * size_t(size.y));
    const uint8_t* raster = bitmap->LockRaster();
    // Rows are copied one by one because the bitmap's rows may be longer than the packed copy's:
    // at 10 pixels wide, 40 bytes are taken from each row, whatever GetBytesPerRow says.
    for (int row = 0; row < size.y; ++row)
        std::memcpy(pixels.data() + size_t(row) * rowBytes,
                    raster + size_t(row) * size_t(bitmap->GetBytesPerRow()), rowBytes);
    bitmap->UnlockRaster();
    return std::make_unique<BitmapImage>(pixels.data(), size, bitmap->GetColorSpace(),
                                         BITMAP_DRAWABLE);
}

} // namespace

int Menu::GetImageSize() const {
    return MenuView::ImageSide(GetFontSize());
}

void Menu::Open(const Point& screenPosition) {
    Open(screenPosition, Rect());
}

void Menu::Open(const Point& screenPosition, const Rect& anchor, bool byKeyboard) {
    Close();
    std::vector<MenuEntry> entries;
    for (MenuItem* item : items) {
        MenuEntry entry;
        entry.label = item->GetLabel();
        entry.shortcut = item->GetShortcut();
        entry.separator = item->IsSeparator();
        entry.enabled = item->IsEnabled();
        // The entry gets its own copy of the message, so changing or deleting the item later does
        // not affect the open pop-up. An item without a message leaves it null.
        if (item->GetMessage())
            entry.message = std::make_unique<Message>(*item->GetMessage());
        entry.target = item->GetMessenger();
        if (!entry.separator)
            entry.image = CopyOfImage(item->GetImage());
        entries.push_back(std::move(entry));
    }
    IPoint size = MenuView::MeasureEntries(entries, GetFontSize());
    Rect frame = PlacePopup(size, screenPosition, anchor,
                            Desktop::Get().GetPopupMonitorFrame(screenPosition, anchor));

    MenuOpening opening;
    // Only a caller on a window's thread has a press to hand back; otherwise the opener and time
    // keep their defaults.
    if (auto* opener = dynamic_cast<Window*>(Looper::GetCurrent())) {
        opening.opener = Messenger(opener);
        opening.time = opener->GetButtonTime();
    }
    opening.screen = screenPosition;
    opening.byKeyboard = byKeyboard;
    opening.numberKeys = numberKeys;
    auto* popup = new MenuWindow(frame, std::move(entries), state, std::move(opening), anchor);
    {
        // The state is filled in before Show, because a running pop-up clears it when it ends;
        // setting it afterwards could leave a pointer to a window already gone.
        std::lock_guard guard(state->lock);
        state->popup = popup;
        state->messenger = Messenger(popup);
    }
    // Queued before the window runs: once it runs it may end at any time.
    popup->PostMessage(MenuWindow::MENU_GRAB, popup);
    try {
        popup->Show(true);
    } catch (const std::system_error&) {
        {
            // The window never ran, so the state is reset here, which makes IsOpen answer false
            // again before the exception reaches the caller.
            std::lock_guard guard(state->lock);
            state->popup = nullptr;
            state->messenger = Messenger();
        }
        popup->Quit(); // it never ran: deleted at once
        throw;
    }
}

void Menu::Close() {
    Messenger popup;
    {
        // The messenger is copied out under the lock and used after it is released, so the lock is
        // not held while sending.
        std::lock_guard guard(state->lock);
        popup = state->messenger;
        state->popup = nullptr;
        state->messenger = Messenger();
    }
    popup.SendMessage(Message(MenuWindow::MENU_CLOSE));
}

bool Menu::IsOpen() const {
    std::lock_guard guard(state->lock);
    return state->popup != nullptr;
}

Window* Menu::GetPopup() const {
    std::lock_guard guard(state->lock);
    return state->popup;
}

void Menu::Choose(MenuItem* item) {
    Close();
    // IndexOf comes first, so an item that is no longer in the menu is not dereferenced. Such an
    // item, a disabled one or a separator still closes the menu but sends nothing.
    if (item && IndexOf(item) >= 0 && item->IsEnabled() && !item->IsSeparator())
        item->Invoke();
}

} // namespace os
