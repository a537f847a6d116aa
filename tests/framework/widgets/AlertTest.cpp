// Alerts: a real window that shows its texts, reports the button pressed and closes itself.
#include "gui/widgets/Alert.h"

#include <sys/stat.h>

#include "WidgetHarness.h"
#include "gui/widgets/Button.h"

namespace widgets_test {
namespace {

using os::Point;

// Runs real alerts on the test display and checks what comes back when a button is pressed. An
// alert is made with new, handed an invoker through Go, and then answered by a click or by keys.
// The answer arrives as a message in the harness window, where WhichAnswer collects it, while the
// alert's destructor raises a flag that WaitUntilGone waits for. That flag is shared by the whole
// class, so it has to be reset before each further alert in the same test.
constexpr int32_t ANSWER = 99;

// An alert that says when it is gone, so a test can wait for the closing itself.
class WatchedAlert : public os::Alert {
public:
    // The default text holds a blank line and an indented line, so that GetText can show both are
    // kept as given.
    WatchedAlert(const std::vector<os::String>& buttons, os::Bitmap* picture = nullptr,
                 const os::String& text = "Keep it?\n\n  indented line")
        : os::Alert("Question", text, buttons, picture, os::Alert::ICON_INFO) {}
    ~WatchedAlert() override {
        std::lock_guard guard(lock);
        gone = true;
        changed.notify_all();
    }
    // The predicate is checked before sleeping, so an alert that went before the call still
    // counts. After five seconds the result is false and the test fails instead of hanging.
    static bool WaitUntilGone() {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), [] { return gone; });
    }
    // Without this, the flag left by an earlier alert would make the next wait succeed at once.
    static void Reset() {
        std::lock_guard guard(lock);
        gone = false;
    }

private:
    // Static because the waiting test needs them after the alert itself has been deleted.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool gone = false;
};

class AlertTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        window->Run(); // receives the answers; stays hidden
        WatchedAlert::Reset();
    }
    // The frame supplies only the size. The place comes from converting the button's own (0, 0)
    // corner, under the alert's lock, so the result can be clicked as it is.
    os::Rect ButtonOnScreen(os::Alert* alert, int index) {
        alert->Lock();
        os::Button* button = alert->GetButton(index);
        const os::Rect frame = button->GetFrame();
        const os::Point origin = button->ConvertToScreen(Point(0, 0));
        alert->Unlock();
        return frame.Bounds() + origin;
    }
    // Takes the answer out of the window's queue, so the next case starts with none. A missing
    // message gives -1, which matches no button.
    int32_t WhichAnswer() {
        EXPECT_TRUE(window->WaitForMessages(1));
        const std::vector<os::Message> messages = window->TakeMessages();
        EXPECT_EQ(messages.size(), 1u);
        int32_t which = -1;
        if (!messages.empty()) {
            EXPECT_EQ(messages[0].GetCode(), ANSWER);
            EXPECT_EQ(messages[0].FindInt32("which", &which), os::OK);
        }
        return which;
    }
};

TEST_F(AlertTest, BothVariadicFormsTakeTheLabelsUpToTheNull) {
    // The cast selects the picture form although there is no picture. Neither alert is given to
    // Go, so both can live on the stack.
    os::Alert withPicture("T", "x", static_cast<os::Bitmap*>(nullptr), 0, "_A", "_B", "C", nullptr);
    os::Alert withIcon("T", "x", os::Alert::ICON_INFO, 0, "_Ok", nullptr);
    EXPECT_EQ(withPicture.GetButtonCount(), 3);
    EXPECT_EQ(withIcon.GetButtonCount(), 1);
    // One past the last button is null, not an error.
    EXPECT_EQ(withIcon.GetButton(1), nullptr);
}

TEST_F(AlertTest, PressingAButtonSendsWhichAndClosesTheAlert) {
    auto* alert = new WatchedAlert({"_Keep", "_Drop"});
    EXPECT_EQ(alert->GetText(), "Keep it?\n\n  indented line");
    alert->Go(new os::Invoker(new os::Message(ANSWER), window));
    Idle();
    // Centred on the screen.
    const os::Rect frame = alert->GetFrame();
    const os::IPoint screen = os::Desktop::Get().GetScreenSize();
    EXPECT_NEAR(frame.left + frame.Width() / 2, screen.x / 2.0, 1.0);
    EXPECT_NEAR(frame.top + frame.Height() / 2, screen.y / 2.0, 1.0);
    EXPECT_TRUE(display->IsShown(alert->GetSurface()));

    const os::Rect drop = ButtonOnScreen(alert, 1);
    display->Click(Point(drop.left + 5, drop.top + 5));
    EXPECT_EQ(WhichAnswer(), 1);
    EXPECT_TRUE(WatchedAlert::WaitUntilGone());
}

TEST_F(AlertTest, TheKeyboardAloneAnswers) {
    struct Key {
        const char* text;
        uint32_t qualifiers = 0;
    };
    struct Case {
        const char* rule;
        std::vector<Key> keys;
        int32_t which;
    };
    // Buttons count from 0, so "Cancel" is 2, and Tab from there wraps round to "_Keep", 0. In the
    // last case Ctrl+K would have answered 0; the closing Escape gives the 2 expected.
    const Case cases[] = {
        {"ReturnPressesTheDefaultButton", {{os::KEY_ENTER}}, 2},
        {"EscapePressesTheLastButton", {{os::KEY_ESCAPE}}, 2},
        {"AltAndTheMarkedLetterPressItsButton", {{"k", os::QUAL_ALT}}, 0},
        {"TheMarkedLetterAlonePressesItsButton", {{"d"}}, 1},
        {"ShiftedItIsTheSameLetter", {{"D", os::QUAL_SHIFT}}, 1},
        {"TabMovesOnFromTheDefaultAndSpacePresses", {{os::KEY_TAB}, {os::KEY_SPACE}}, 0},
        {"TabMovesOnAndReturnPressesTheFocusedButton", {{os::KEY_TAB}, {os::KEY_ENTER}}, 0},
        {"CtrlWithALetterAndUnmarkedLettersPressNothing",
         {{"k", os::QUAL_CTRL}, {"x"}, {"c"}, {os::KEY_ESCAPE}},
         2},
    };
    for (const Case& c : cases) {
        WatchedAlert::Reset();
        auto* alert = new WatchedAlert({"_Keep", "_Drop", "Cancel"});
        alert->Go(new os::Invoker(new os::Message(ANSWER), window));
        alert->MakeFocus(true);
        Idle();
        for (const Key& key : c.keys)
            Press(key.text, key.qualifiers);
        EXPECT_EQ(WhichAnswer(), c.which) << c.rule;
        EXPECT_TRUE(WatchedAlert::WaitUntilGone()) << c.rule;
    }
}

TEST_F(AlertTest, WithoutAMessageTheButtonOnlyCloses) {
    auto* alert = new WatchedAlert({"_Ok"});
    alert->Go(new os::Invoker());
    alert->MakeFocus(true);
    Idle();
    Press("o", os::QUAL_ALT);
    EXPECT_TRUE(WatchedAlert::WaitUntilGone());
    // Gives a stray answer time to arrive before the queue is checked.
    Idle();
    EXPECT_TRUE(window->TakeMessages().empty());
}

// Not a check of pixels: a picture of the About box for a person to look at.
TEST_F(AlertTest, AboutBoxScreenshot) {
    os::Bitmap picture(24, 24);
    uint8_t* raster = picture.LockRaster();
    // Rows are found by their byte stride, which may exceed 24 * 4. The sums peak at 40 + 23 * 8 =
    // 224 and 90 + 23 * 6 = 228, so neither spills into the neighbouring byte.
    for (int y = 0; y < 24; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(raster + y * picture.GetBytesPerRow());
        for (int x = 0; x < 24; ++x)
            row[x] = 0xff000000u | uint32_t(40 + x * 8) << 16 | uint32_t(90 + y * 6) << 8 | 200u;
    }
    picture.UnlockRaster();
    auto* alert = new WatchedAlert(
        {"_Ok"}, &picture,
        "Version:  0.3\n\nAuthor:   NAME\n\nDesc:      An Application Launcher Plugin for Dock");
    alert->Go(new os::Invoker());
    alert->MakeFocus(true);
    Idle();
    const std::string folder = std::string(DAWNRUN_BUILD_DIR) + "/screenshots";
    // The result is not checked, because the folder may be there from an earlier run.
    mkdir(folder.c_str(), 0777);
    EXPECT_EQ(display->WriteScreenshot(alert->GetSurface(), folder + "/alert_about.png"), os::OK);
    Press(os::KEY_ENTER);
    EXPECT_TRUE(WatchedAlert::WaitUntilGone());
}

} // namespace
} // namespace widgets_test
