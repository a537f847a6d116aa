// os::Button: a push button. A click (press and release inside), Space or Enter while it has
// the keyboard focus, or Alt with its marked letter, sends a copy of its message.
//
// An underscore in the label marks the keyboard letter: "_Ok" shows "Ok" with the "O"
// underlined and Alt+O presses it. The message goes to the target handler when one is set,
// otherwise to the window's own HandleMessage.
// Threading: used on its window's thread (or with the window locked), like every view.
// Ownership: the button owns its message.
#pragma once

#include <memory>

#include "core/Message.h"
#include "gui/View.h"

namespace os {

class Button : public View {
public:
    Button(const Rect& frame, const String& name, const String& label, Message* message,
           uint32_t resizeMask = FOLLOW_LEFT | FOLLOW_TOP, uint32_t flags = WID_WILL_DRAW);
    ~Button() override;

    void SetLabel(const String& label);
    const String& GetLabel() const { return label; }
    char GetMnemonic() const { return mnemonic; } // lower case, 0 when the label marks none
    void SetMessage(Message* message);            // takes ownership
    Message* GetMessage() const { return message.get(); }
    // Where the message goes; null (the default) means the window.
    void SetTarget(Handler* target);
    // Sends the message as a click would.
    void Click();

    // Presses the button of `root`'s tree whose marked letter is `letter`; false if none.
    static bool PressMnemonic(View* root, const char* letter);

    void Paint(const Rect& updateRect) override;
    void MouseDown(const Point& position, uint32_t buttons) override;
    void MouseMove(const Point& position, int transition, uint32_t buttons,
                   Message* dragData) override;
    void MouseUp(const Point& position, uint32_t buttons, Message* dragData) override;
    void KeyDown(const char* text, const char* rawText, uint32_t qualifiers) override;
    void Activated(bool isActive) override;
    Point GetPreferredSize(bool largest) const override;
    void DescribeAccessible(AccessibleNode* node) const override;
    bool PerformAccessible(const AccessibleRequest& request) override;

private:
    void SetPressed(bool pressed);

    String label;
    char mnemonic = 0;
    std::unique_ptr<Message> message;
    handler_token target = 0; // 0: the window
    bool tracking = false;    // the primary button went down on us and is still held
    bool pressed = false;     // drawn pressed in
};

} // namespace os
