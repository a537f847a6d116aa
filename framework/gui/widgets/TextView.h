// os::TextView: an editable one-line text field (UTF-8).
//
// Keys: text inserts; Backspace, Delete, Left, Right, Home, End; Shift with a movement key
// extends the selection; Ctrl+A selects all; Ctrl+C, Ctrl+X and Ctrl+V copy, cut and paste
// through the desktop's clipboard. The mouse places the caret, Shift+click or a drag selects.
// The caret only ever stands between code points. Enter sends the field's message (if any).
// Threading: used on its window's thread (or with the window locked), like every view; the
// clipboard's answer to a paste arrives as a message on that thread.
// Ownership: the field owns its message.
#pragma once

#include <memory>
#include <string>

#include "core/Message.h"
#include "gui/View.h"

namespace os {

class TextView : public View {
public:
    TextView(const Rect& frame, const String& name, const String& text,
             uint32_t resizeMask = FOLLOW_LEFT | FOLLOW_TOP, uint32_t flags = WID_WILL_DRAW);
    ~TextView() override;

    String GetValue() const { return String(text); }
    void SetValue(const String& value, bool update = true); // caret to the end
    void Clear(bool update = true);

    // Byte offsets into the value; the selection is [start, end).
    size_t GetCaret() const { return caret; }
    void GetSelection(size_t* start, size_t* end) const;
    void Select(size_t start, size_t end); // clamped, snapped to code points; caret at end
    void SelectAll();
    String GetSelectedText() const;

    void Copy() const;
    void Cut();
    void Paste();                            // the text arrives later, on the window's thread
    void InsertText(const String& inserted); // replaces the selection

    // Sent to the window when Enter is pressed; takes ownership (may be null).
    void SetMessage(Message* message);

    void Paint(const Rect& updateRect) override;
    void MouseDown(const Point& position, uint32_t buttons) override;
    void MouseMove(const Point& position, int transition, uint32_t buttons,
                   Message* dragData) override;
    void MouseUp(const Point& position, uint32_t buttons, Message* dragData) override;
    void KeyDown(const char* text, const char* rawText, uint32_t qualifiers) override;
    void KeyUp(const char* text, const char* rawText, uint32_t qualifiers) override;
    void Activated(bool isActive) override;
    void HandleMessage(Message* message) override;
    Point GetPreferredSize(bool largest) const override;
    void DescribeAccessible(AccessibleNode* node) const override;
    bool PerformAccessible(const AccessibleRequest& request) override;

private:
    bool HandleEditingKey(const std::string& key, uint32_t qualifiers);
    bool HandleControlKey(const std::string& rawKey);
    void MoveCaret(size_t position, bool extend);
    void DeleteSelection();
    size_t PositionAt(float x) const;
    float CaretX(size_t position) const; // in the view, scrolling included
    void ScrollToCaret();
    void Changed();

    std::string text;
    size_t caret = 0;  // byte offset, at a code point boundary
    size_t anchor = 0; // the selection's fixed end
    float scrollX = 0; // pixels of text hidden at the left
    bool dragging = false;
    bool shiftHeld = false; // as the last key event reported it; for Shift+click
    std::unique_ptr<Message> message;
};

} // namespace os
