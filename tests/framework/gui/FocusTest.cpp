// Keyboard focus: keys reach the focused view of the active window; Tab moves between stops.
#include "GuiTestSupport.h"

namespace os::test {
namespace {

using ::testing::ElementsAre;

class TabTaker : public RecordingView {
public:
    using RecordingView::RecordingView;
    bool ConsumesTab() const override { return true; }
};

// Opens an active window with four views in a row, v0 to v3, of which v2 is no tab stop. No view
// has the focus at the start; a test gives it with MakeFocus or by pressing Tab.
class FocusTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        window = Open({100, 100, 399, 299});
        for (int i = 0; i < 4; ++i) {
            // View i covers x from 50i to 50i + 39, so v3 spans 150 to 189 and neighbours never
            // touch.
            auto* view = new RecordingView({float(i * 50), 0, float(i * 50 + 39), 39},
                                           String::Format("v%i", i));
            view->SetTabStop(i != 2); // v2 is skipped
            views.push_back(view);
            window->AddChild(view);
        }
        Show(window);
        window->MakeFocus(true);
        Idle();
    }
    // Waits first, so that keys pressed just before have taken effect, then reads the focus under
    // the window's lock.
    View* Focused() {
        Idle();
        window->Lock();
        View* view = window->GetFocusChild();
        window->Unlock();
        return view;
    }

    Window* window = nullptr;
    std::vector<RecordingView*> views;
};

TEST_F(FocusTest, KeysGoToTheFocusedViewOfTheActiveWindow) {
    window->Lock();
    views[1]->MakeFocus(true);
    window->Unlock();
    display->PressKey("a", QUAL_SHIFT);
    display->PressKey(KEY_UP);
    Idle();
    window->Lock();
    // The number after q is the qualifier value: 1 for the key pressed with Shift, 0 for the plain
    // one.
    EXPECT_THAT(views[1]->TakeEvents(),
                ElementsAre("attached", "focus", "key a q1", std::string("key ") + KEY_UP + " q0"));
    EXPECT_THAT(views[0]->TakeEvents(), ElementsAre("attached"));
    window->Unlock();
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(Desktop::Get().GetActiveWindow(), window);
}

TEST_F(FocusTest, TabAndShiftTabWalkTheTabStopsAndWrap) {
    std::vector<View*> order;
    for (int i = 0; i < 4; ++i) {
        display->PressKey(KEY_TAB);
        order.push_back(Focused());
    }
    // With nothing focused, the first Tab lands on v0; v2 is passed over and the fourth press
    // wraps round. Going back from v0 then wraps to v3, and from there skips v2 to reach v1.
    EXPECT_THAT(order, ElementsAre(views[0], views[1], views[3], views[0]));
    display->PressKey(KEY_TAB, QUAL_SHIFT);
    EXPECT_EQ(Focused(), views[3]);
    display->PressKey(KEY_TAB, QUAL_SHIFT);
    EXPECT_EQ(Focused(), views[1]);
}

TEST_F(FocusTest, AViewThatConsumesTabKeepsIt) {
    auto* editor = new TabTaker({0, 50, 99, 99}, "editor");
    editor->SetTabStop(true);
    window->AddChild(editor);
    window->Lock();
    editor->MakeFocus(true);
    window->Unlock();
    display->PressKey(KEY_TAB);
    EXPECT_EQ(Focused(), editor);
    window->Lock();
    // The Tab arrives as an ordinary key, and no "unfocus" shows that the focus never left, even
    // briefly.
    EXPECT_THAT(editor->TakeEvents(), ElementsAre("attached", "focus", "key \t q0"));
    window->Unlock();
}

TEST_F(FocusTest, ClickingAWindowMakesItActiveAndKeysFollow) {
    Window* other = Open({500, 100, 599, 199}, "other");
    auto* view = new RecordingView({0, 0, 99, 99}, "view");
    other->AddChild(view);
    Show(other);
    other->Lock();
    // Set while the other window is still inactive; the click below has to bring the keyboard to
    // it.
    view->MakeFocus(true);
    other->Unlock();
    // Inside the second window, which starts at x = 500, and clear of the first, which ends at
    // 399.
    display->Click({550, 150});
    display->PressKey("x");
    Idle();
    EXPECT_EQ(Desktop::Get().GetActiveWindow(), other);
    other->Lock();
    auto events = view->TakeEvents();
    other->Unlock();
    // Guards the call to back(), which must not be made on an empty list. Only the last event is
    // compared, since the click may have been recorded too.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "key x q0");
}

TEST_F(FocusTest, FocusLossAndGainReachTheFocusedView) {
    window->Lock();
    views[0]->MakeFocus(true);
    // Discards the events recorded so far, so that only the loss and the gain below remain.
    views[0]->TakeEvents();
    window->Unlock();
    window->MakeFocus(false);
    Idle();
    window->MakeFocus(true);
    Idle();
    window->Lock();
    // The view keeps its place as the window's focus child while the window is without the
    // keyboard, so it gets the focus back with no second MakeFocus on the view.
    EXPECT_THAT(views[0]->TakeEvents(), ElementsAre("unfocus", "focus"));
    window->Unlock();
}

TEST_F(FocusTest, AWindowHiddenWithTheKeyboardHandsItBackToTheOneBefore) {
    window->Lock();
    views[0]->MakeFocus(true);
    window->Unlock();
    // A dock window shown between the two ordinary ones: the keyboard must pass over it when the
    // requester hides.
    Window* strip = Open({0, 0, 1279, 23}, "strip", WND_DOCK);
    Show(strip);
    Window* requester = Open({500, 100, 599, 199}, "requester");
    Show(requester);
    requester->MakeFocus(true);
    Idle();
    ASSERT_EQ(Desktop::Get().GetActiveWindow(), requester);
    requester->Hide();
    Idle();
    EXPECT_EQ(Desktop::Get().GetActiveWindow(), window) << "not back to the window before";
    display->PressKey("x");
    Idle();
    window->Lock();
    EXPECT_EQ(views[0]->TakeEvents().back(), "key x q0");
    window->Unlock();

    // A window hidden without the keyboard takes nothing from the active one; the last
    // window gone leaves the keyboard with nobody rather than with the strip.
    strip->MakeFocus(true);
    // Takes the keyboard back from the strip, which thereby becomes the window that had it before.
    window->MakeFocus(true);
    Idle();
    requester->Show(true);
    requester->Hide();
    Idle();
    EXPECT_EQ(Desktop::Get().GetActiveWindow(), window);
    window->Hide();
    Idle();
    // The strip is still shown and has held the keyboard, yet it does not inherit it.
    EXPECT_EQ(Desktop::Get().GetActiveWindow(), nullptr);
}

// Takes Ctrl+K as its own command; every other key goes on to the focused view.
class ShortcutWindow : public Window {
public:
    using Window::Window;
    std::vector<std::string> taken;

protected:
    // Returning true keeps the key from the focused view, false lets it pass. The qualifiers must
    // equal QUAL_CTRL exactly, so Ctrl+Shift+K would pass on.
    bool KeyShortcut(const String& text, const String&, uint32_t qualifiers) override {
        if (text != "k" || qualifiers != QUAL_CTRL)
            return false;
        taken.push_back(text.str());
        return true;
    }
};

TEST_F(FocusTest, AWindowsShortcutComesBeforeTheFocusedViewAndTheRestPassOn) {
    auto* own = new ShortcutWindow({500, 100, 599, 199}, "own", "own");
    // Entered into the fixture's list by hand, because this window is made with new and not
    // through Open.
    windows.push_back(own);
    auto* view = new RecordingView({0, 0, 99, 99}, "view");
    own->AddChild(view);
    Show(own);
    own->MakeFocus(true);
    own->Lock();
    view->MakeFocus(true);
    own->Unlock();
    display->PressKey("k", QUAL_CTRL);
    display->PressKey("k");
    display->PressKey("j", QUAL_CTRL);
    Idle();
    own->Lock();
    EXPECT_THAT(own->taken, ElementsAre("k"));
    std::vector<std::string> keys;
    for (const std::string& event : view->TakeEvents()) {
        // Leaves out the events that are not keys, such as those for attaching and gaining focus.
        if (event.rfind("key ", 0) == 0)
            keys.push_back(event);
    }
    // The plain k lacks Ctrl and Ctrl+J has another letter, so both pass on; Ctrl shows as q2.
    EXPECT_THAT(keys, ElementsAre("key k q0", "key j q2"));
    own->Unlock();
}

} // namespace
} // namespace os::test
