// Pointer routing: hit testing, transition codes, the implicit grab, wheel and windows.
#include "GuiTestSupport.h"

namespace os::test {
namespace {

using ::testing::ElementsAre;

// A window at (100, 100) with two side-by-side views and a child inside the second.
class PointerTest : public GuiTest {
protected:
    // Attaching a view records an event too, so the logs are emptied at the end and the expected
    // lists can start with the first pointer action.
    void SetUp() override {
        GuiTest::SetUp();
        window = Open({100, 100, 299, 199});
        left = new RecordingView({0, 0, 49, 49}, "left");
        right = new RecordingView({60, 0, 159, 99}, "right");
        inner = new RecordingView({10, 10, 29, 29}, "inner");
        window->AddChild(left);
        window->AddChild(right);
        right->AddChild(inner);
        Show(window);
        Clear();
    }
    void Clear() {
        window->Lock();
        for (RecordingView* view : {left, right, inner})
            view->TakeEvents();
        window->Unlock();
    }
    // Taking the events empties the log, so a second call returns only what arrived since. An
    // entry such as "move 2 (65,5) b0" gives the transition code, the position in the view's own
    // coordinates and the mask of held buttons.
    std::vector<std::string> Events(RecordingView* view) {
        Idle();
        window->Lock();
        auto events = view->TakeEvents();
        window->Unlock();
        return events;
    }

    Window* window = nullptr;
    RecordingView* left = nullptr;
    RecordingView* right = nullptr;
    RecordingView* inner = nullptr;
};

TEST_F(PointerTest, MovesReachTheDeepestViewInItsCoordinates) {
    display->MovePointer({100 + 60 + 15, 100 + 12});
    // Screen (175,112) less the window's (100,100), right's (60,0) and inner's (10,10) leaves
    // (5,2).
    EXPECT_THAT(Events(inner), ElementsAre("move 0 (5,2) b0"));
    EXPECT_TRUE(Events(right).empty());
    // The right and bottom edge pixels still belong to the view.
    display->MovePointer({100 + 49, 100 + 49});
    EXPECT_THAT(Events(left), ElementsAre("move 0 (49,49) b0"));
}

TEST_F(PointerTest, EnteringReportsInsideAndLeavingReportsExited) {
    display->MovePointer({105, 105});
    display->MovePointer({106, 105});
    display->MovePointer({100 + 65, 105});
    // The exit is reported at the new position, still in left's coordinates, so its x of 65 lies
    // beyond the view's last column, 49.
    EXPECT_THAT(Events(left),
                ElementsAre("move 0 (5,5) b0", "move 0 (6,5) b0", "move 2 (65,5) b0"));
    EXPECT_THAT(Events(right), ElementsAre("move 0 (5,5) b0"));
    // Off every window: the view under the pointer hears that it left.
    display->MovePointer({1000, 700});
    // With no window under the pointer, the exit carries the last position inside the view instead
    // of the new one.
    EXPECT_THAT(Events(right), ElementsAre("move 2 (5,5) b0"));
}

TEST_F(PointerTest, HiddenViewsAreNotHit) {
    window->Lock();
    inner->Show(false);
    window->Unlock();
    display->MovePointer({100 + 60 + 15, 100 + 12});
    EXPECT_TRUE(Events(inner).empty());
    // The hit falls through to the parent, in whose coordinates the same point is (15,12).
    EXPECT_THAT(Events(right), ElementsAre("move 0 (15,12) b0"));
}

TEST_F(PointerTest, ThePressedViewHoldsThePointerUntilAllButtonsAreUp) {
    display->MovePointer({110, 110});
    display->PressButton(MOUSE_BUT_PRIMARY);
    display->MovePointer({100 + 80, 110}); // over `right`
    display->PressButton(MOUSE_BUT_SECONDARY);
    // The secondary button is still down, so the hold outlives this release, and the next move
    // goes to left with b2.
    display->ReleaseButton(MOUSE_BUT_PRIMARY);
    display->MovePointer({111, 110}); // back over `left`, a button still held
    display->ReleaseButton(MOUSE_BUT_SECONDARY);
    // Code 3 marks a move outside the view while it holds the pointer. The last release happens
    // over left again, so no exit follows it.
    EXPECT_THAT(Events(left),
                ElementsAre("move 0 (10,10) b0", "down 1 (10,10)", "move 3 (80,10) b1",
                            "down 3 (80,10)", "up 1 (80,10)", "move 0 (11,10) b2", "up 2 (11,10)"));
    EXPECT_TRUE(Events(right).empty());
}

TEST_F(PointerTest, ReleasingOverAnotherViewEndsTheHoldersHover) {
    // A y of 140 passes below inner, so the view hit on the right is right itself.
    display->MovePointer({110, 140});
    display->PressButton(MOUSE_BUT_PRIMARY);
    display->MovePointer({100 + 80, 140});
    display->ReleaseButton(MOUSE_BUT_PRIMARY);
    display->MovePointer({100 + 81, 140});
    EXPECT_THAT(Events(left),
                ElementsAre("move 0 (10,40) b0", "down 1 (10,40)", "move 3 (80,40) b1",
                            "up 1 (80,40)", "move 2 (80,40) b0"));
    // right hears nothing at the release, although the pointer is already over it; its first event
    // is the next move, at 181 - 160 = 21.
    EXPECT_THAT(Events(right), ElementsAre("move 0 (21,40) b0"));
}

TEST_F(PointerTest, ThePressedWindowKeepsThePointerOutsideItself) {
    display->MovePointer({110, 110});
    display->PressButton(MOUSE_BUT_PRIMARY);
    display->MovePointer({20, 30});
    display->ReleaseButton(MOUSE_BUT_PRIMARY);
    // Positions go negative left of and above the window: (20,30) less (100,100) is (-80,-70). The
    // exit follows the release without another move.
    EXPECT_THAT(Events(left),
                ElementsAre("move 0 (10,10) b0", "down 1 (10,10)", "move 3 (-80,-70) b1",
                            "up 1 (-80,-70)", "move 2 (-80,-70) b0"));
}

TEST_F(PointerTest, WheelGoesToTheViewUnderThePointer) {
    display->MovePointer({100 + 60 + 15, 100 + 12});
    display->Wheel({0, 2});
    auto events = Events(inner);
    // Stops the test before events[1] is read from a shorter list; events[0] is the move that
    // entered inner.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "wheel (0,2)");
}

TEST_F(PointerTest, PointerMovingToAnotherWindowLeavesTheFirst) {
    Window* other = Open({400, 100, 499, 199}, "other");
    auto* view = new RecordingView({0, 0, 99, 99}, "view");
    other->AddChild(view);
    Show(other);
    display->MovePointer({105, 105});
    display->MovePointer({405, 105});
    EXPECT_THAT(Events(left), ElementsAre("move 0 (5,5) b0", "move 2 (5,5) b0"));
    // Events() locks only `window`, so this view is read under its own window's lock, after the
    // Idle in the call above. Its log was never cleared, hence "attached".
    other->Lock();
    EXPECT_THAT(view->TakeEvents(), ElementsAre("attached", "move 0 (5,5) b0"));
    other->Unlock();
}

TEST_F(PointerTest, TheTopmostWindowGetsThePointer) {
    // Covers all of left and is shown later, so it lies on top at the clicked point.
    Window* above = Open({100, 100, 199, 199}, "above");
    auto* view = new RecordingView({0, 0, 99, 99}, "view");
    above->AddChild(view);
    Show(above);
    display->Click({105, 105});
    EXPECT_TRUE(Events(left).empty());
    above->Lock();
    EXPECT_THAT(view->TakeEvents(),
                ElementsAre("attached", "move 0 (5,5) b0", "down 1 (5,5)", "up 1 (5,5)"));
    above->Unlock();
}

} // namespace
} // namespace os::test
