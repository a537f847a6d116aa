// The window system on the X11 backend: windows and views driven by real X input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "XProbe.h"
#include "XvfbServer.h"
#include "display/x11/X11Display.h"
#include "gui/Desktop.h"
#include "gui/Menu.h"
#include "gui/Window.h"

namespace {

using namespace std::chrono_literals;

// Notes what reaches its hooks, and wakes a waiting test when something does.
class SignallingView : public os::View {
public:
    explicit SignallingView(const os::Rect& frame)
        : View(frame, "probe", os::FOLLOW_ALL, os::WID_WILL_DRAW) {}

    // WaitFor compares whole strings, so the wording of the notes is a format the tests rely on:
    // transition 0 at (50,30) with no button held becomes "move 0 (50,30) b0".
    void MouseMove(const os::Point& p, int transition, uint32_t buttons, os::Message*) override {
        Note("move " + std::to_string(transition) + At(p) + " b" + std::to_string(buttons));
    }
    void MouseDown(const os::Point& p, uint32_t buttons) override {
        Note("down " + std::to_string(buttons) + At(p));
    }
    void MouseUp(const os::Point& p, uint32_t buttons, os::Message*) override {
        Note("up " + std::to_string(buttons) + At(p));
    }
    void KeyDown(const char* text, const char*, uint32_t qualifiers) override {
        Note(std::string("key ") + text + " q" + std::to_string(qualifiers));
    }
    void Paint(const os::Rect& update) override {
        // WindowPaintsOntoTheScreen expects this colour as the pixel 0x209040; change both
        // together.
        FillRect(update, os::Color32_s(0x20, 0x90, 0x40, 0xff));
        Note("paint");
    }

    // Waits until `event` is noted (after whatever was waited for before).
    bool WaitFor(const std::string& event, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock guard(lock);
        return noted.wait_for(guard, timeout, [&] {
            // Notes passed over on the way to a match are used up, and so is every note seen by a
            // wait that fails. Tests must therefore wait for events in the order they happen.
            for (; cursor < events.size(); ++cursor) {
                if (events[cursor] == event) {
                    ++cursor;
                    return true;
                }
            }
            return false;
        });
    }

private:
    static std::string At(const os::Point& p) {
        char text[64];
        // %g prints whole coordinates without decimals, so 50 and 30 give " (50,30)".
        std::snprintf(text, sizeof text, " (%g,%g)", double(p.x), double(p.y));
        return text;
    }
    void Note(std::string event) {
        std::lock_guard guard(lock);
        events.push_back(std::move(event));
        noted.notify_all();
    }

    // Guards events, which the hooks extend while a test may be reading it, and cursor.
    std::mutex lock;
    std::condition_variable noted;
    std::vector<std::string> events;
    // Index of the first note that no wait has looked at yet; it only moves forward.
    size_t cursor = 0;
};

// Counts how often a window was asked whether it may close; it outlives the window, which
// deletes itself when it says yes.
class AskRecord {
public:
    void Note() {
        std::lock_guard guard(lock);
        ++asked;
        changed.notify_all();
    }
    bool WaitAsked(int times) {
        std::unique_lock guard(lock);
        // Earlier questions count as well, and more than the wanted number also satisfies the
        // wait.
        return changed.wait_for(guard, 5s, [&] { return asked >= times; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int asked = 0;
};

// A window that reports when it is asked whether it may close, and answers as told.
class AskingWindow : public os::Window {
public:
    AskingWindow(const os::Rect& frame, AskRecord& record, bool allow)
        : Window(frame, "asking", "Asking"), record(record), allow(allow) {}

    bool OkToQuit() override {
        // Noted before the answer is returned, so a test woken by it cannot assume that the window
        // has acted on the answer yet.
        record.Note();
        return allow;
    }

private:
    AskRecord& record; // observer, owned by the test
    bool allow;
};

// A looper that notes the codes of the messages it gets.
class CodeLooper : public os::Looper {
public:
    CodeLooper() : Looper("codes") {}
    void HandleMessage(os::Message* message) override {
        std::lock_guard guard(lock);
        codes.push_back(message->GetCode());
        changed.notify_all();
    }
    bool WaitForCode(int32_t code) {
        std::unique_lock guard(lock);
        // Searches all codes received so far and removes none, so one that arrived before the call
        // is found, in whatever order the tests ask.
        return changed.wait_for(
            guard, 5s, [&] { return std::find(codes.begin(), codes.end(), code) != codes.end(); });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int32_t> codes;
};

class X11DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!server.Start(&why))
            GTEST_SKIP() << why;
        if (!XvfbServer::IsInstalled("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        // Parks the pointer away from the windows the tests open, so that a later move really
        // enters them.
        ASSERT_EQ(server.Run({"xdotool", "mousemove", "1000", "700"}), 0);
        auto backend = std::make_unique<os::X11Display>(server.GetDisplay().c_str());
        // Has to be taken before the move below, which leaves backend empty.
        display = backend.get();
        os::Desktop::Initialize(std::move(backend));
        probe = std::make_unique<XProbe>(server.GetDisplay());
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped the test; display is still null then and there is
        // no desktop to shut down.
        if (display)
            os::Desktop::Shutdown();
    }

    // Shows `window` with a view over all of it and waits until it has painted.
    SignallingView* ShowWithView(os::Window* window) {
        auto* view = new SignallingView(window->GetBounds());
        window->AddChild(view);
        window->Show(true);
        EXPECT_TRUE(view->WaitFor("paint"));
        // The paint note is made inside Paint, when the drawing need not have reached the server
        // yet. Both calls are needed before a test reads pixels or sends input.
        EXPECT_EQ(os::Desktop::Get().WaitIdle(), os::OK);
        display->Sync();
        return view;
    }

    int Xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return server.Run(arguments);
    }

    // Declared first and so destroyed last, after the probe that is connected to it.
    XvfbServer server;                 // a private one: Desktop lives once per process
    os::X11Display* display = nullptr; // observer: the desktop owns it
    std::unique_ptr<XProbe> probe;
};

} // namespace

TEST_F(X11DesktopTest, WindowPaintsOntoTheScreen) {
    // Rect edges are inclusive: 100 to 299 is 200 pixels wide and 100 to 199 is 100 high, the size
    // read back below.
    auto* window = new os::Window(os::Rect(100, 100, 299, 199), "painted", "Painted");
    ShowWithView(window);
    std::vector<uint32_t> pixels =
        probe->GetPixels(display->GetWindowOf(window->GetSurface()), 0, 0, 200, 100);
    ASSERT_EQ(pixels.size(), 200u * 100u);
    // ASSERT stops at the first wrong pixel instead of reporting up to 20000 of them.
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0x209040u);
}

TEST_F(X11DesktopTest, RealInputReachesTheViewInItsCoordinates) {
    auto* window = new os::Window(os::Rect(100, 100, 299, 199), "input", "Input");
    SignallingView* view = ShowWithView(window);
    // The window starts at (100,100), so the screen point (150,130) is (50,30) in the view.
    ASSERT_EQ(Xdotool({"mousemove", "150", "130"}), 0);
    EXPECT_TRUE(view->WaitFor("move 0 (50,30) b0"));
    ASSERT_EQ(Xdotool({"click", "1"}), 0);
    EXPECT_TRUE(view->WaitFor("down 1 (50,30)"));
    EXPECT_TRUE(view->WaitFor("up 1 (50,30)"));
    // X numbers the right button 3, while the view is told 2.
    ASSERT_EQ(Xdotool({"click", "3"}), 0);
    EXPECT_TRUE(view->WaitFor("down 2 (50,30)"));

    // The view is changed from the test's thread, hence under the window's lock. View and window
    // both get the focus before any key is sent.
    window->Lock();
    view->MakeFocus(true);
    window->Unlock();
    window->MakeFocus(true);
    ASSERT_EQ(Xdotool({"key", "shift+d", "Return"}), 0);
    // Shift shows in the letter and in the qualifier; the q0 after Return shows that it was
    // released again.
    EXPECT_TRUE(view->WaitFor("key D q1"));
    EXPECT_TRUE(view->WaitFor(std::string("key ") + os::KEY_ENTER + " q0"));
}

TEST_F(X11DesktopTest, DeleteWindowRequestAsksOkToQuit) {
    AskRecord record;
    auto* window = new AskingWindow(os::Rect(100, 100, 299, 199), record, false);
    ShowWithView(window);
    xcb_window_t x = display->GetWindowOf(window->GetSurface());
    // This is how a window manager asks a window to close: a WM_PROTOCOLS message in 32-bit format
    // whose first value is the WM_DELETE_WINDOW atom.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = x;
    message.type = probe->Atom("WM_PROTOCOLS");
    message.data.data32[0] = probe->Atom("WM_DELETE_WINDOW");
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the display.
    xcb_send_event(probe->Get(), 0, x, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(probe->Get());
    ASSERT_TRUE(record.WaitAsked(1));
    // Gives a window that closes in spite of its answer the time to do so before it is checked.
    ASSERT_EQ(os::Desktop::Get().WaitIdle(), os::OK);
    EXPECT_TRUE(probe->IsViewable(x)) << "a window that said no stays";
}

TEST_F(X11DesktopTest, KilledServerClosesTheWindowsWithoutACrash) {
    AskRecord record;
    // This window says yes and then deletes itself, so the pointer must not be used once the
    // question was asked.
    auto* window = new AskingWindow(os::Rect(100, 100, 299, 199), record, true);
    ShowWithView(window);
    server.Kill();
    // The loss reaches the window as a close request, which it may answer by saving.
    ASSERT_TRUE(record.WaitAsked(1));
    EXPECT_EQ(os::Desktop::Get().WaitIdle(), os::OK);
    // A window opened after the loss does not crash either.
    auto* late = new os::Window(os::Rect(0, 0, 49, 49), "late", "Late");
    late->Show(true);
    EXPECT_EQ(os::Desktop::Get().WaitIdle(), os::OK);
}

TEST_F(X11DesktopTest, MenuWaitsOutAnotherClientsGrabAndThenTakesTheClick) {
    auto* looper = new CodeLooper;
    looper->Run();
    auto menu = std::make_unique<os::Menu>(os::Rect(0, 0, 10, 10), "menu", os::ITEMS_IN_COLUMN);
    menu->AddItem("First", new os::Message(41));
    menu->AddItem("Second", new os::Message(42));
    menu->SetTargetForItems(looper);

    // Another client holds the pointer while the menu opens.
    xcb_grab_pointer_reply_t* held = xcb_grab_pointer_reply(
        probe->Get(),
        xcb_grab_pointer(probe->Get(), 0, probe->GetRoot(), XCB_EVENT_MASK_BUTTON_PRESS,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr);
    // Without a successful grab by the probe, the menu would have nothing to wait for.
    ASSERT_TRUE(held && held->status == XCB_GRAB_STATUS_SUCCESS);
    free(held);
    menu->Open(os::Point(300, 300));
    ASSERT_EQ(os::Desktop::Get().WaitIdle(), os::OK);
    // The menu is open by now, but the desktop must not believe it has a grab while the probe
    // holds the pointer.
    EXPECT_EQ(os::Desktop::Get().GetGrabWindow(), nullptr);
    // The pop-up is expected to be last in the list; the flag check stops the test if another
    // window is.
    os::Window* popup = os::Desktop::Get().GetWindows().back();
    ASSERT_TRUE(popup->GetFlags() & os::WND_POPUP);
    xcb_window_t x = display->GetWindowOf(popup->GetSurface());
    // Override-redirect keeps window managers from placing or decorating the menu.
    EXPECT_TRUE(probe->IsOverrideRedirect(x));

    // The keyboard grab shows up as focus arriving at the pop-up.
    uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    // Selected before the pointer is released, because the menu may take its grab at any moment
    // after that.
    xcb_change_window_attributes(probe->Get(), x, XCB_CW_EVENT_MASK, &mask);
    xcb_ungrab_pointer(probe->Get(), XCB_CURRENT_TIME);
    probe->Sync();
    ASSERT_TRUE(probe->WaitForEvent(XCB_FOCUS_IN)) << "the menu never took the grab";
    display->Sync();

    // This is 10 right of and 5 below the point where the menu was opened, which falls on "First"
    // and so sends code 41.
    ASSERT_EQ(Xdotool({"mousemove", "310", "305", "click", "1"}), 0);
    EXPECT_TRUE(looper->WaitForCode(41));
    // The items target the looper, so the menu goes before the looper is told to quit.
    menu.reset();
    looper->Quit();
}
