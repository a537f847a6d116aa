// Menus: os::Menu holds a column (or row) of os::MenuItem objects; choosing an item sends a
// copy of its message to the item's target. Open() pops the menu up at a screen position in
// a pop-up window of its own and returns at once; the menu closes itself when an item is
// chosen, on a click outside or on Escape. Opened from a window's thread (a press), the menu
// hands a second press at the same spot within half a second back to that window and
// closes: a double click on what opened the menu reaches it.
//
// Threading: a menu belongs to the thread that builds it (usually a window's, with the window
// locked). The open pop-up works on a copy of the items' labels, messages and targets, so it
// never touches the menu: the menu may be changed or deleted while it is open (deleting it
// closes the pop-up). Open, Close, IsOpen and Choose may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/Invoker.h"
#include "gui/View.h"

namespace os {

class Image;
class Menu;
class Window;

enum MenuLayout_e { ITEMS_IN_COLUMN = 0, ITEMS_IN_ROW = 1, ITEMS_CUSTOM_LAYOUT = 2 };

class MenuItem : public Invoker {
public:
    // Takes ownership of `message`; `image` is an observer and may be null.
    MenuItem(const String& label, Message* message, const String& shortcut = "",
             Image* image = nullptr);
    ~MenuItem() override;

    const String& GetLabel() const { return label; }
    void SetLabel(const String& text) { label = text; }
    const String& GetShortcut() const { return shortcut; }
    Image* GetImage() const { return image; }
    bool IsEnabled() const { return enabled; }
    void SetEnable(bool enable) { enabled = enable; }
    virtual bool IsSeparator() const { return false; }
    Menu* GetSuperMenu() const { return superMenu; }

private:
    friend class Menu;
    String label;
    String shortcut;
    Image* image;
    bool enabled = true;
    Menu* superMenu = nullptr;
};

class MenuSeparator : public MenuItem {
public:
    MenuSeparator();
    bool IsSeparator() const override { return true; }
};

// Pop-ups stack their items in a column whatever the layout. An item's image is drawn
// before its label, scaled to a square as high as the label's line (GetImageSize), and the
// labels of a menu with any image line up after that square.
class Menu : public View {
public:
    Menu(const Rect& frame, const String& title, MenuLayout_e layout,
         uint32_t resizeMask = FOLLOW_LEFT | FOLLOW_TOP, uint32_t flags = WID_WILL_DRAW);
    ~Menu() override; // deletes its items

    bool AddItem(const String& label, Message* message, const String& shortcut = "",
                 Image* image = nullptr);
    bool AddItem(MenuItem* item); // takes ownership
    bool AddItem(MenuItem* item, int index);
    MenuItem* RemoveItem(int index); // gives ownership back
    MenuItem* GetItemAt(int index) const;
    int GetItemCount() const { return int(items.size()); }
    MenuItem* FindItem(const String& label) const; // first with that label
    int IndexOf(const MenuItem* item) const;

    // Makes `target` the target of every item now in the menu.
    status_t SetTargetForItems(Handler* target);

    // Pops the menu up with its top-left corner at `screenPosition`, shifted left and up as
    // far as needed to keep it on screen. An open menu closes first. Throws
    // std::system_error when the pop-up's thread cannot start; the menu then stays closed.
    void Open(const Point& screenPosition);
    // Pops the menu up next to `anchor` (screen coordinates: the icon or button that opened
    // it, pressed at `screenPosition`): below it, or above it where there is no room below,
    // lined up with its left edge and kept on screen (see PlacePopup). Opened `byKeyboard`
    // (a key or another program asked for it, no press), its first item is highlighted, so
    // that Return chooses it as Down would reach it.
    void Open(const Point& screenPosition, const Rect& anchor, bool byKeyboard = false);
    void Close(); // returns at once; the pop-up goes away on its own thread
    bool IsOpen() const;
    // The open pop-up window (an observer that may go away at any time), or null.
    Window* GetPopup() const;
    // Chooses an item as a click would: closes the menu and sends the item's message.
    void Choose(MenuItem* item);

    // The side in pixels of the square the pop-up draws item images in: the text's line
    // height at this menu's font size. Images made at this size are drawn unscaled.
    int GetImageSize() const;

    const String& GetTitle() const { return title; }
    MenuLayout_e GetLayout() const { return layout; }
    // With number keys the open menu chooses its first nine items with the digits 1 to 9,
    // and the tenth with 0, as the number row reads.
    void SetNumberKeys(bool on) { numberKeys = on; }
    bool HasNumberKeys() const { return numberKeys; }

    // What the open pop-up and the menu share.
    struct PopupState {
        std::mutex lock;
        Window* popup = nullptr; // observer; the pop-up clears it before it goes away
        Messenger messenger;     // the pop-up window
    };

private:
    String title;
    MenuLayout_e layout;
    std::vector<MenuItem*> items; // owned
    bool numberKeys = false;
    std::shared_ptr<PopupState> state = std::make_shared<PopupState>();
};

} // namespace os
