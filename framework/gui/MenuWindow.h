// os::MenuWindow: the pop-up window of an open os::Menu, and os::MenuView, which draws the
// items in a column and picks one with the pointer or the keyboard.
//
// The window works on copies of the items (MenuEntry), so it never touches the menu it came
// from. It takes the input grab when it opens (retried on a timer while another client holds
// one) and ends itself when an item is chosen, on a click outside, on Escape or on
// Menu::Close(). Threading: everything runs on the pop-up's own window thread.
#pragma once

#include <memory>
#include <vector>

#include "core/Messenger.h"
#include "graphics/Image.h"
#include "gui/Menu.h"
#include "gui/Window.h"

namespace os {

struct MenuEntry {
    String label;
    String shortcut; // drawn right-aligned, dimmer
    bool separator = false;
    bool enabled = true;
    std::unique_ptr<Message> message; // null: the item sends nothing
    Messenger target;
    // A copy of the item's image: the menu's own is its owner's, used on another thread.
    std::unique_ptr<BitmapImage> image;
};

class MenuView : public View {
public:
    // Sizes of the column, in pixels.
    static constexpr float BORDER = 1;
    static constexpr float PADDING_X = 14; // left and right of a label
    static constexpr float PADDING_Y = 4;  // above and below a label
    static constexpr float SEPARATOR_HEIGHT = 9;
    static constexpr float MIN_WIDTH = 90;
    static constexpr float EMPTY_HEIGHT = 8;
    static constexpr float SHORTCUT_GAP = 24; // between a label and its shortcut
    static constexpr float IMAGE_GAP = 6;     // between an item's image and its label

    explicit MenuView(std::vector<MenuEntry> entries);

    // The pop-up's size (width, height in pixels) for these entries; never wider than the
    // screen, where labels that do not fit end in an ellipsis.
    static IPoint MeasureEntries(const std::vector<MenuEntry>& entries, float fontSize);
    // The side of the square an item's image is drawn in: the label's line height.
    static int ImageSide(float fontSize);

    void Paint(const Rect& updateRect) override;
    void MouseMove(const Point& position, int transition, uint32_t buttons,
                   Message* dragData) override;
    void MouseDown(const Point& position, uint32_t buttons) override;
    void MouseUp(const Point& position, uint32_t buttons, Message* dragData) override;
    // Up, Down, Home and End move; Return or Space chooses; Escape closes; a letter goes to
    // the next item it begins; with number keys a digit chooses its item (MenuViewKeys.cpp).
    void KeyDown(const char* text, const char* rawText, uint32_t qualifiers) override;

    int GetHighlighted() const { return highlighted; }
    // The first item that can be chosen, as Down from nothing would reach it.
    void HighlightFirst();
    void DescribeAccessible(AccessibleNode* node) const override;
    bool PerformAccessible(const AccessibleRequest& request) override;

private:
    void DrawItemImage(BitmapImage& image, const Point& topLeft, float side);
    float ItemHeight() const;
    Rect ItemFrame(int index) const;         // in view coordinates
    int ItemAt(const Point& position) const; // -1 outside or on a separator
    bool IsChoosable(int index) const;
    void Highlight(int index);
    void Step(int direction); // keyboard: the next choosable item up or down
    void StepFrom(int index, int direction);
    // A letter typed: the next item whose label starts with what was typed so far.
    void TypeAhead(const String& letter);
    // A digit with number keys: 1 to 9 the first nine items, 0 the tenth.
    void ChooseNumbered(char digit);
    void Choose(int index);

    // Whether `screen` is further from the press that opened the menu than a click's wobble.
    bool IsFarFromOpening(const Point& screen) const;

    std::vector<MenuEntry> entries;
    int highlighted = -1;
    bool pressedInside = false; // a press inside the menu arms the release
    // The release of the press that opened the menu chooses only after a real drag: the
    // pointer went beyond the double-click distance and then onto an item.
    bool dragged = false;
    int pointerItem = -1; // the item under the pointer at the last move, or -1
    int enteredItem = -1; // the item the pointer moved onto after the drag began, or -1
    // What was typed since the highlight last moved by other means: "fi" stays on
    // "Firefox" where "f" alone would move on to the next "F" item.
    String typed;
};

// Where and when a menu was opened, and the window whose press opened it.
struct MenuOpening {
    Messenger opener;  // the window on whose thread Open() was called; may be invalid
    Point screen;      // the point the menu was opened at
    uint32_t time = 0; // the display's timestamp of the opener's last press (see DoubleClick.h)
    bool byKeyboard = false; // no press opened it: the first item starts highlighted
    bool numberKeys = false; // the digits choose the first ten items (Menu::SetNumberKeys)
};

class MenuWindow : public Window {
public:
    static constexpr int GRAB_ATTEMPTS = 50;
    static constexpr bigtime_t GRAB_RETRY_DELAY = 20000; // 50 tries in one second

    // `anchor`: what the menu opened next to, in screen coordinates (invalid: a point).
    MenuWindow(const Rect& frame, std::vector<MenuEntry> entries,
               std::shared_ptr<Menu::PopupState> state, MenuOpening opening = {},
               const Rect& anchor = Rect());

    // Closes the pop-up from its own thread; then `chosen`, if any, is sent.
    void CloseMenu(const MenuEntry* chosen = nullptr);
    // A press within a double click's time and distance of the opening one (see
    // gui/DoubleClick.h) is the second press of a double click on whatever opened the menu:
    // it is handed back to the opener and the menu closes. `time` is the press's display
    // timestamp. False when the press is the menu's own.
    bool PassRepeatedPressOn(const Point& screen, uint32_t buttons, uint32_t time);

    void HandleMessage(Message* message) override;
    void TimerTick(int id) override;

    const MenuOpening& GetOpening() const { return opening; }

    enum : int32_t { MENU_GRAB = 0x5f4d0001, MENU_CLOSE };

private:
    void TryGrab();

    std::shared_ptr<Menu::PopupState> state;
    MenuOpening opening;
    int grabAttempts = 0;
    bool closing = false;
};

} // namespace os
