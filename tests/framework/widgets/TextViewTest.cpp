// The text field: editing keys, UTF-8, selection with keys and mouse, the clipboard.
#include "gui/widgets/TextView.h"

#include <cmath>

#include "WidgetHarness.h"

namespace widgets_test {
namespace {

using os::Point;
using os::Rect;

class TextViewTest : public WidgetTest {
protected:
    // The base class has to go first, as it makes the window that Add uses. The field is 200 by 24
    // pixels with inclusive edges, and the mouse test picks its points by that size.
    void SetUp() override {
        WidgetTest::SetUp();
        field = Add(new os::TextView(Rect(10, 10, 209, 33), "Field", ""));
        ShowAndFocus(field);
    }
    // The text is copied into a string of its own under the lock, so the caller can compare it
    // after the window is free again.
    std::string Value() {
        window->Lock();
        std::string value = field->GetValue().str();
        window->Unlock();
        return value;
    }
    std::string Selected() {
        window->Lock();
        std::string value = field->GetSelectedText().str();
        window->Unlock();
        return value;
    }
    os::TextView* field = nullptr;
};

TEST_F(TextViewTest, EditingKeys) {
    struct Step {
        const char* key;
        uint32_t qualifiers;
        const char* value;
    };
    Type("hello");
    // Each step goes on from the text and caret the one before left. Left puts the caret before
    // the "o" of "hello", so Backspace takes the second "l" and gives "helo". The last steps try
    // the ends: Right and Delete at the end, and Backspace at the start, change nothing.
    const Step steps[] = {
        {os::KEY_LEFT, 0, "hello"}, {os::KEY_BACKSPACE, 0, "helo"},  {os::KEY_HOME, 0, "helo"},
        {os::KEY_DELETE, 0, "elo"}, {"H", os::QUAL_SHIFT, "Helo"},   {os::KEY_END, 0, "Helo"},
        {"!", 0, "Helo!"},          {os::KEY_RIGHT, 0, "Helo!"},     {os::KEY_DELETE, 0, "Helo!"},
        {os::KEY_HOME, 0, "Helo!"}, {os::KEY_BACKSPACE, 0, "Helo!"},
    };
    for (const Step& step : steps) {
        Press(step.key, step.qualifiers);
        EXPECT_EQ(Value(), step.value) << "after " << step.key;
    }
}

TEST_F(TextViewTest, TheCaretMovesByWholeCodePoints) {
    Type("aé€😀b");
    Press(os::KEY_LEFT);
    Press(os::KEY_LEFT); // before the emoji
    // The caret stands between the euro sign and the emoji, so Backspace must take all three bytes
    // of the one and Delete all four of the other. Removing single bytes would leave broken UTF-8.
    Press(os::KEY_BACKSPACE);
    EXPECT_EQ(Value(), "aé😀b");
    Press(os::KEY_DELETE);
    EXPECT_EQ(Value(), "aéb");
    Press(os::KEY_LEFT, os::QUAL_SHIFT);
    EXPECT_EQ(Selected(), "é");
    window->Lock();
    // The offsets count bytes: in "aéb" the "é" takes 1 and 2, the "b" 3, and the text ends at 4.
    // The start, 2, is inside "é" and moves back to 1; the end, 6, is past the text and is cut to
    // 4.
    field->Select(2, 6); // both ends inside "é": snapped to code points
    size_t start = 0, end = 0;
    field->GetSelection(&start, &end);
    window->Unlock();
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 4u);
}

TEST_F(TextViewTest, ShiftSelectsAndTypingReplacesTheSelection) {
    Type("one two");
    // Typing left the caret at the end, so three steps to the left with Shift held cover "two".
    Press(os::KEY_LEFT, os::QUAL_SHIFT);
    Press(os::KEY_LEFT, os::QUAL_SHIFT);
    Press(os::KEY_LEFT, os::QUAL_SHIFT);
    EXPECT_EQ(Selected(), "two");
    Type("2");
    EXPECT_EQ(Value(), "one 2");
    Press("a", os::QUAL_CTRL);
    EXPECT_EQ(Selected(), "one 2");
    Press(os::KEY_BACKSPACE);
    EXPECT_EQ(Value(), "");
}

TEST_F(TextViewTest, CopyCutAndPasteGoThroughTheClipboard) {
    Type("abc");
    Press("a", os::QUAL_CTRL);
    Press("c", os::QUAL_CTRL);
    // End drops the selection that Ctrl+A made. Without it the paste would replace "abc" by
    // itself, and the value would not show whether anything was pasted.
    Press(os::KEY_END);
    Press("v", os::QUAL_CTRL);
    EXPECT_EQ(Value(), "abcabc");
    // Selects the last "c" only; the cut puts it on the clipboard in place of "abc", and the paste
    // at the start shows that it did.
    Press(os::KEY_LEFT, os::QUAL_SHIFT);
    Press("x", os::QUAL_CTRL);
    EXPECT_EQ(Value(), "abcab");
    Press(os::KEY_HOME);
    Press("v", os::QUAL_CTRL);
    EXPECT_EQ(Value(), "cabcab");
    // Text from elsewhere loses its line breaks: the field holds one line.
    display->SetClipboardText("x\ny");
    // The caret is still behind the "c" pasted before, so the new text goes in at 1, with a space
    // where the line break was.
    Press("v", os::QUAL_CTRL);
    EXPECT_EQ(Value(), "cx yabcab");
}

TEST_F(TextViewTest, TheMousePlacesTheCaretAndADragSelects) {
    Type("abcdef");
    // A click beside the text puts the caret at the nearest end, here the start, so the "<" lands
    // before the "a".
    ClickAt(field, Point(2, 12)); // left of the text
    Type("<");
    EXPECT_EQ(Value(), "<abcdef");
    display->MovePointer(OnScreen(field, Point(2, 12)));
    display->PressButton(os::MOUSE_BUT_PRIMARY);
    // The last pixel column of the field, well to the right of the short text, so the drag takes
    // in everything up to its end.
    display->MovePointer(OnScreen(field, Point(199, 12)));
    display->ReleaseButton(os::MOUSE_BUT_PRIMARY);
    Idle();
    EXPECT_EQ(Selected(), "<abcdef");
}

TEST_F(TextViewTest, LongTextScrollsInsideTheFrame) {
    // Eighty wide letters need far more than the field's 200 pixels, so the text must scroll to
    // keep the caret in view.
    Type(std::string(80, 'W').c_str());
    window->Flush();
    Idle();
    // Held until all pixels are read, so that the window is not painted in the meantime.
    window->Lock();
    const os::Rect frame = field->ConvertToWindow(field->GetBounds());
    const os::Bitmap* buffer = window->GetBackBuffer();
    // Takes window coordinates and finds the row by its byte offset, since rows may be longer than
    // their pixels. The mask drops the top byte and leaves red, green and blue, packed as in
    // `ring` and `outside` below.
    auto pixel = [&](float x, float y) {
        const uint8_t* row = const_cast<os::Bitmap*>(buffer)->LockRaster() +
                             size_t(y) * size_t(buffer->GetBytesPerRow());
        const uint32_t value = reinterpret_cast<const uint32_t*>(row)[size_t(x)];
        const_cast<os::Bitmap*>(buffer)->UnlockRaster();
        return value & 0xffffffu;
    };
    // The middle can fall between two pixel rows: edges at 10 and 33 give 21.5, rounded to 22.
    const float middle = std::round((frame.top + frame.bottom) / 2);
    const os::Color32_s normal = os::get_default_color(os::COL_NORMAL);
    const os::Color32_s focus = os::get_default_color(os::COL_FOCUS);
    const uint32_t ring = uint32_t(focus.red) << 16 | uint32_t(focus.green) << 8 | focus.blue;
    const uint32_t outside = uint32_t(normal.red) << 16 | uint32_t(normal.green) << 8 | normal.blue;
    // The text scrolled out at the left leaves the frame (the focus ring) and what lies
    // beside the field as they were.
    for (float x : {frame.left + 1, frame.right - 1}) {
        for (float y = frame.top + 1; y <= frame.bottom - 1; ++y)
            EXPECT_EQ(pixel(x, y), ring) << x << ", " << y;
    }
    // One and five pixels to the left of the field and one to its right, where text drawn without
    // clipping would show.
    for (float x : {frame.left - 1, frame.left - 5, frame.right + 1})
        EXPECT_EQ(pixel(x, middle), outside) << x;
    window->Unlock();
    // The caret stays in view: typing goes on at the end.
    Type("!");
    EXPECT_EQ(Value(), std::string(80, 'W') + "!");
}

TEST_F(TextViewTest, ClearEmptiesAndEnterSendsTheMessage) {
    window->Lock();
    field->SetMessage(new os::Message(77));
    field->SetValue("text");
    window->Unlock();
    Press(os::KEY_ENTER);
    // Just one code is expected, so setting the value from the program must not send the message;
    // only Enter does.
    EXPECT_EQ(Codes(), std::vector<int32_t>{77});
    window->Lock();
    field->Clear(true);
    window->Unlock();
    EXPECT_EQ(Value(), "");
    // Typing after Clear shows that the caret went back to the start along with the text.
    Type("new");
    EXPECT_EQ(Value(), "new");
}

} // namespace
} // namespace widgets_test
