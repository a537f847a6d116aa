// os::Alert: a small window with a picture, a text of one or more lines and a row of buttons.
//
// Go() shows it centred on the screen and returns at once. Pressing a button sends a copy of
// the invoker's message (if it has one) with the int32 "which", the button's index from the
// left, and then the alert closes itself (it deletes itself, like every window that quits).
// The text keeps its line breaks and blanks exactly as given. A label's underscore marks the
// button's keyboard letter, pressed by the letter alone or with Alt; Enter presses the
// focused button, Escape the last one.
// Threading: construct on any thread, then hand over with Go(); afterwards the alert belongs
// to its own thread.
#pragma once

#include <memory>
#include <vector>

#include "core/Invoker.h"
#include "graphics/Bitmap.h"
#include "gui/Window.h"

namespace os {

class Alert : public Window {
public:
    // Kinds of built-in picture.
    enum IconKind : int { ICON_NONE = 0, ICON_INFO = 1 };

    // The buttons from the left. The picture is copied (may be null); without one, ICON_INFO
    // draws the information sign. `flags` is reserved (pass 0).
    // `pictureScale`: the picture's pixels per pixel of the window, 2 for one made for a
    // desktop that draws everything twice as large; it then takes the place of a picture of
    // half its size and shows its own pixels there.
    Alert(const String& title, const String& text, const std::vector<String>& buttons,
          Bitmap* picture = nullptr, int iconKind = ICON_NONE, int flags = 0,
          float pictureScale = 1);
    ~Alert() override;

    // Shows the alert and returns at once; takes ownership of `invoker` (may be null).
    void Go(Invoker* invoker);

    const String& GetText() const { return text; }
    int GetButtonCount() const { return int(buttons.size()); }
    class Button* GetButton(int index) const; // observer; null when out of range

    void HandleMessage(Message* message) override;
    void DescribeAccessible(AccessibleNode* node) const override;

protected:
    bool KeyShortcut(const String& text, const String& raw, uint32_t qualifiers) override;

private:
    class Content;
    void Build(const std::vector<String>& labels, Bitmap* picture, int iconKind,
               float pictureScale = 1);

    String text;
    std::unique_ptr<Invoker> invoker;
    std::vector<class Button*> buttons; // observers; the window owns its views
};

} // namespace os
