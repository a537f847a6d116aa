// Menus: os::Menu holds a column (or row) of os::MenuItem objects; choosing an item sends a
// copy of its message to the item's target. Open() pops the menu up at a screen position in
// a pop-up window of its own and returns at once; the menu closes itself when an item is
// chosen, on a click outside or on Escape.
#pragma once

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

class Menu : public View {
public:
    Menu(const Rect& frame, const String& title, MenuLayout_e layout,
         uint32_t resizeMask = FOLLOW_LEFT | FOLLOW_TOP, uint32_t flags = WID_WILL_DRAW);
    ~Menu() override;  // deletes its items

    bool AddItem(const String& label, Message* message, const String& shortcut = "",
                 Image* image = nullptr);
    bool AddItem(MenuItem* item);  // takes ownership
    bool AddItem(MenuItem* item, int index);
    MenuItem* RemoveItem(int index);  // gives ownership back
    MenuItem* GetItemAt(int index) const;
    int GetItemCount() const { return int(items.size()); }
    MenuItem* FindItem(const String& label) const;  // first with that label
    int IndexOf(const MenuItem* item) const;

    // Makes `target` the target of every item now in the menu.
    status_t SetTargetForItems(Handler* target);

    // Pops the menu up with its top-left corner at `screenPosition`, kept on screen.
    void Open(const Point& screenPosition);
    void Close();
    bool IsOpen() const;
    // Chooses an item as a click would: closes the menu and sends the item's message.
    void Choose(MenuItem* item);

    const String& GetTitle() const { return title; }
    MenuLayout_e GetLayout() const { return layout; }

private:
    String title;
    MenuLayout_e layout;
    std::vector<MenuItem*> items;  // owned
    Window* popup = nullptr;       // the open pop-up window; it deletes itself when closed
};

}  // namespace os
