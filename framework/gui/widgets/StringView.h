// os::StringView: a one-line label, left-aligned, right-aligned or centred, and centred
// vertically in its frame. Threading: used on its window's thread, like every view.
#pragma once

#include "gui/View.h"

namespace os {

enum : int { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTER = 2 };

class StringView : public View {
public:
    StringView(const Rect& frame, const String& name, const String& text,
               int alignment = ALIGN_LEFT, uint32_t resizeMask = FOLLOW_LEFT | FOLLOW_TOP,
               uint32_t flags = WID_WILL_DRAW);

    void SetString(const String& text);
    const String& GetString() const { return text; }
    int GetAlignment() const { return alignment; }

    void Paint(const Rect& updateRect) override;
    // As tall as a text field, so a label lines up with the field beside it.
    Point GetPreferredSize(bool largest) const override;
    void DescribeAccessible(AccessibleNode* node) const override;

private:
    String text;
    int alignment;
};

} // namespace os
