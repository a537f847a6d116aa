// Buttons: the mouse, Space and Enter, and the underscore letter.
#include "gui/widgets/Button.h"

#include "WidgetHarness.h"
#include "gui/widgets/WidgetLook.h"

namespace widgets_test {
namespace {

using os::Point;
using os::Rect;

// Drives two buttons in a shown window through the test display and checks which message codes
// reach the window. The first button sends this code and the second sends 7, so a code tells which
// one fired. Codes() hands over what has arrived since the last call, so each check sees only the
// presses made after the one before. The last test needs no window: it checks how a label is split
// into shown text and marked letter.
constexpr int32_t PRESSED = 42;

class ButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // Frames include their last pixel: 10 to 89 by 10 to 33 is a button of 80 x 24.
        button =
            Add(new os::Button(Rect(10, 10, 89, 33), "Go", "_Go on", new os::Message(PRESSED)));
        other = Add(new os::Button(Rect(10, 50, 89, 73), "Other", "Other", new os::Message(7)));
        ShowAndFocus();
    }
    os::Button* button = nullptr;
    os::Button* other = nullptr;
};

TEST_F(ButtonTest, AClickInsideFiresOnce) {
    ClickAt(button, Point(20, 10));
    EXPECT_EQ(Codes(), std::vector<int32_t>{PRESSED});
}

// The press and the release are sent apart, with moves between them, because only the place of the
// release decides.
TEST_F(ButtonTest, AReleaseOutsideDoesNotFire) {
    display->MovePointer(OnScreen(button, Point(20, 10)));
    display->PressButton(os::MOUSE_BUT_PRIMARY);
    display->MovePointer(OnScreen(button, Point(200, 10)));
    display->ReleaseButton(os::MOUSE_BUT_PRIMARY);
    Idle();
    EXPECT_TRUE(Codes().empty());
    // Moving back in before the release still counts as a click.
    display->MovePointer(OnScreen(button, Point(20, 10)));
    display->PressButton(os::MOUSE_BUT_PRIMARY);
    display->MovePointer(OnScreen(button, Point(300, 10)));
    display->MovePointer(OnScreen(button, Point(30, 12)));
    display->ReleaseButton(os::MOUSE_BUT_PRIMARY);
    Idle();
    EXPECT_EQ(Codes(), std::vector<int32_t>{PRESSED});
}

// The button takes the same pixels as the window's hit test gives it: a release anywhere
// in its last column or row fires, one just past it does not.
TEST_F(ButtonTest, AReleaseOnTheEdgePixelsFiresAndJustPastThemDoesNot) {
    // In the button's own coordinates the last column is 79 and the last row 23. So 79.5 and 23.5
    // still lie on those pixels, while 80 and 24 are the first ones outside.
    const struct {
        Point at;
        bool fires;
    } cases[] = {{{79.5f, 5}, true}, {{5, 23.5f}, true}, {{80, 5}, false}, {{5, 24}, false}};
    for (const auto& c : cases) {
        display->MovePointer(OnScreen(button, Point(20, 10)));
        display->PressButton(os::MOUSE_BUT_PRIMARY);
        display->MovePointer(OnScreen(button, c.at));
        display->ReleaseButton(os::MOUSE_BUT_PRIMARY);
        Idle();
        EXPECT_EQ(Codes(), c.fires ? std::vector<int32_t>{PRESSED} : std::vector<int32_t>{})
            << c.at.x << "," << c.at.y;
    }
}

TEST_F(ButtonTest, SpaceAndEnterPressTheFocusedButton) {
    // The focus is changed from the test's thread, so the window is locked around it.
    window->Lock();
    button->MakeFocus(true);
    window->Unlock();
    Press(os::KEY_SPACE);
    Press(os::KEY_ENTER);
    // A key without meaning for a button sends nothing, so two codes are expected from three
    // presses.
    Press("x");
    EXPECT_EQ(Codes(), (std::vector<int32_t>{PRESSED, PRESSED}));
}

TEST_F(ButtonTest, AltAndTheMarkedLetterPressItFromAnotherControl) {
    window->Lock();
    other->MakeFocus(true);
    window->Unlock();
    Press("g", os::QUAL_ALT);
    // With Shift the text is "G" and the raw text "g"; the button must still answer.
    Press("G", os::QUAL_ALT | os::QUAL_SHIFT, "g");
    Press("o", os::QUAL_ALT); // "Other" marks no letter
    EXPECT_EQ(Codes(), (std::vector<int32_t>{PRESSED, PRESSED}));
}

TEST_F(ButtonTest, TabMovesTheFocusBetweenButtons) {
    window->Lock();
    button->MakeFocus(true);
    window->Unlock();
    Press(os::KEY_TAB);
    Press(os::KEY_SPACE);
    // Only code 7 arrives: Tab moved the focus on and Space no longer reaches the first button.
    EXPECT_EQ(Codes(), std::vector<int32_t>{7});
}

TEST(MnemonicLabel, TheUnderscoreMarksALetterAndIsNotShown) {
    struct Case {
        const char* label;
        const char* shown;
        char letter;
    };
    for (const Case& c :
         {Case{"_Ok", "Ok", 'o'}, Case{"Find & Add", "Find & Add", 0},
          Case{"Save _As", "Save As", 'a'}, Case{"a__b", "a_b", 0}, Case{"end_", "end_", 0}}) {
        // Starts as a letter no case expects, so a label without a mark passes only if the
        // function really writes 0.
        char letter = 'x';
        // A doubled underscore shows as one and marks nothing, and one at the very end stays as it
        // is. The marked letter comes back in lower case: "_Ok" gives 'o'.
        EXPECT_EQ(os::look::StripMnemonic(c.label, &letter), c.shown) << c.label;
        EXPECT_EQ(letter, c.letter) << c.label;
    }
}

} // namespace
} // namespace widgets_test
