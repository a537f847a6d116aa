// Windows as loopers: messages to views, closing, attaching, exceptions out of hooks.
#include "GuiTestSupport.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/Messenger.h"
#include "gui/widgets/Button.h"

namespace os::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Remembers the thread and code of every message it handles.
class MessageView : public View {
public:
    MessageView() : View({0, 0, 9, 9}, "receiver") {}
    // The code is recorded before the throw, so a message that fails still shows up in `codes`.
    // That is why the exception test can expect 666 followed by 9. Both fields are written on the
    // thread that handles the message, and the tests read them under the window's lock.
    void HandleMessage(Message* message) override {
        codes.push_back(message->GetCode());
        thread = get_thread_id();
        if (message->GetCode() == 666)
            throw std::runtime_error("no such command");
    }
    std::vector<int> codes;
    // Stays -1 until a first message is handled, so a comparison with the window's thread cannot
    // pass by accident.
    thread_id thread = -1;
};

// Tells the test when it is destroyed, and answers OkToQuit as it is told.
class ClosingWindow : public Window {
public:
    // The lock, the condition variable and the flag belong to the test and are used again in the
    // destructor, so they have to outlive the window.
    ClosingWindow(bool allow, std::mutex* lock, std::condition_variable* gone, bool* deleted)
        : Window({0, 0, 99, 99}, "closing", "closing"), allow(allow), lock(lock), gone(gone),
          deleted(deleted) {}
    // Setting the flag under the lock keeps a waiting test from missing the wakeup between its
    // check and its sleep. Notifying while still holding it means the waiter cannot return and
    // drop the condition variable during the call.
    ~ClosingWindow() override {
        std::lock_guard guard(*lock);
        *deleted = true;
        gone->notify_all();
    }
    bool OkToQuit() override {
        ++asked;
        return allow;
    }
    bool allow;
    // Counted on the window's thread, so tests take the window's lock before reading it.
    int asked = 0;
    std::mutex* lock;
    std::condition_variable* gone;
    bool* deleted;
};

class WindowTest : public GuiTest {};

TEST_F(WindowTest, MessagesToAViewArriveOnTheWindowThread) {
    Window* window = Open({0, 0, 99, 99});
    auto* view = new MessageView;
    window->AddChild(view);
    Show(window);
    // Two routes to the same view: a messenger addressed to it, and the window's own PostMessage
    // with the view as handler. Both have to arrive, in the order they were sent.
    Messenger(view).SendMessage(Message(7));
    window->PostMessage(8, view);
    Idle();
    window->Lock();
    EXPECT_THAT(view->codes, ElementsAre(7, 8));
    EXPECT_EQ(view->thread, window->GetThread());
    window->Unlock();
}

TEST_F(WindowTest, AMessageToADeletedViewIsDropped) {
    Window* window = Open({0, 0, 99, 99});
    auto* view = new MessageView;
    window->AddChild(view);
    Show(window);
    // The address is taken while the view is alive and used after its deletion. The send has to
    // report E_BAD_HANDLER instead of reaching the freed object.
    Messenger address(view);
    window->Lock();
    window->RemoveChild(view);
    delete view;
    window->Unlock();
    EXPECT_EQ(address.SendMessage(Message(7)), E_BAD_HANDLER);
    Idle(); // the window is still alive and handling messages
}

TEST_F(WindowTest, AnExceptionOutOfAHookIsReportedAndTheWindowGoesOn) {
    Window* window = Open({0, 0, 99, 99});
    auto* view = new MessageView;
    window->AddChild(view);
    Show(window);
    ::testing::internal::CaptureStderr();
    Messenger(view).SendMessage(Message(666));
    // Sent behind the throwing message, this one proves that the loop survived: 9 can only be
    // recorded if the thread went back to its port.
    Messenger(view).SendMessage(Message(9));
    Idle();
    // Read after Idle, since the report is written on the window's thread and might otherwise come
    // too late for the capture.
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("receiver"));
    EXPECT_THAT(log, HasSubstr("no such command"));
    window->Lock();
    EXPECT_THAT(view->codes, ElementsAre(666, 9));
    window->Unlock();
}

TEST_F(WindowTest, ACloseRequestAsksOkToQuit) {
    std::mutex lock;
    std::condition_variable gone;
    bool deleted = false;
    auto* refusing = new ClosingWindow(false, &lock, &gone, &deleted);
    Show(refusing);
    // First half: OkToQuit answers false, so the window is asked once and stays visible.
    display->RequestClose(refusing->GetSurface());
    Idle();
    refusing->Lock();
    EXPECT_EQ(refusing->asked, 1);
    EXPECT_TRUE(refusing->IsVisible());
    refusing->Unlock();

    bool closedDeleted = false;
    auto* closing = new ClosingWindow(true, &lock, &gone, &closedDeleted);
    auto* view = new RecordingView({0, 0, 9, 9}, "view");
    closing->AddChild(view);
    Show(closing);
    // Kept before the request, because the window may be deleted on its own thread at any moment
    // afterwards and `closing` must not be touched again.
    surface_id surface = closing->GetSurface();
    display->RequestClose(surface);
    {
        // The window deletes itself, so the test waits for the destructor's signal. The predicate
        // also covers a window that was gone before the wait began, and five seconds bound a
        // failure.
        std::unique_lock guard(lock);
        ASSERT_TRUE(gone.wait_for(guard, std::chrono::seconds(5), [&] { return closedDeleted; }));
    }
    EXPECT_FALSE(display->IsShown(surface));
    refusing->Quit(); // a program's own Quit does not ask
    // Readable without the lock because Quit, called from this thread, returns once the window is
    // gone. The window went although its `allow` is false.
    EXPECT_TRUE(deleted);
}

TEST_F(WindowTest, EveryCloseRequestReachesOkToQuitThoughTheWindowsPortIsFull) {
    // A busy window's port fills with exposures and input (a window manager restacking
    // many windows); the user's close request must still reach it, for every window.
    constexpr int WINDOWS = 10;
    std::mutex lock;
    std::condition_variable gone;
    bool deleted[WINDOWS] = {};
    std::vector<ClosingWindow*> windows;
    for (bool& flag : deleted) {
        windows.push_back(new ClosingWindow(false, &lock, &gone, &flag));
        Show(windows.back());
    }
    for (ClosingWindow* window : windows) {
        window->Lock(); // its thread stops at the next message, so nothing drains the port
        // Posts until one is refused, which is the sign of a full port. The post must fail and not
        // wait, since the thread that would drain the port is held up by the lock taken above.
        while (window->PostMessage(Message(1), nullptr, nullptr, 0) == OK) {
        }
        // A second request while the first waits adds nothing: the port grows by one.
        display->RequestClose(window->GetSurface());
        display->RequestClose(window->GetSurface());
    }
    // All ports are full and all requests made before the first window is let go, so the windows
    // work through their backlogs together.
    for (ClosingWindow* window : windows)
        window->Unlock();
    Idle();
    for (ClosingWindow* window : windows) {
        window->Lock();
        // Two requests were made for this window, yet the count is 1: the second was merged into
        // the one still waiting.
        EXPECT_EQ(window->asked, 1);
        window->Unlock();
    }
    // Once handled, the next request is asked again.
    display->RequestClose(windows[0]->GetSurface());
    Idle();
    windows[0]->Lock();
    EXPECT_EQ(windows[0]->asked, 2);
    windows[0]->Unlock();
    // Closing requests would be refused here, so the windows are ended with Quit. They must be
    // gone before this function returns, as their destructors lock `lock` and write into
    // `deleted`, both local.
    for (ClosingWindow* window : windows)
        window->Quit();
}

TEST_F(WindowTest, AClickJustBeforeACloseRequestIsHandledBeforeTheWindowAsksToQuit) {
    // The user presses a button and closes the window at once while the window is busy: the
    // button's message, posted as the window handles the click, must not be lost behind the
    // close (an editor's added entry would never be saved).
    constexpr int32_t CLICKED = 1001;
    struct Log {
        std::mutex lock;
        std::condition_variable gone;
        std::vector<std::string> events;
        void Note(const std::string& event) {
            std::lock_guard guard(lock);
            events.push_back(event);
            gone.notify_all();
        }
    } log;
    struct ClickedWindow : Window {
        explicit ClickedWindow(Log* log) : Window({0, 0, 99, 99}, "clicked", "clicked"), log(log) {}
        ~ClickedWindow() override { log->Note("deleted"); }
        void HandleMessage(Message* message) override {
            if (message->GetCode() == CLICKED)
                log->Note("clicked");
            else
                Window::HandleMessage(message);
        }
        bool OkToQuit() override {
            log->Note("asked to quit");
            return true;
        }
        Log* log;
    };
    auto* window = new ClickedWindow(&log);
    window->AddChild(new Button({10, 10, 89, 89}, "button", "Add", new Message(CLICKED)));
    Show(window);
    window->Lock(); // busy: the click and the close wait in its port, in the order they came
    display->Click({50, 50});
    display->RequestClose(window->GetSurface());
    window->Unlock();
    std::unique_lock guard(log.lock);
    ASSERT_TRUE(log.gone.wait_for(guard, std::chrono::seconds(5), [&] {
        return !log.events.empty() && log.events.back() == "deleted";
    }));
    EXPECT_THAT(log.events, ElementsAre("clicked", "asked to quit", "deleted"));
}

TEST_F(WindowTest, QuitDetachesTheViewsBeforeTheWindowEnds) {
    struct Probe : View {
        Probe(std::vector<std::string>* log) : View({0, 0, 9, 9}, "probe"), log(log) {}
        // Logs "?" if the view has already lost its window, so the expected "detached" also proves
        // that GetWindow still works inside the hook.
        void DetachedFromWindow() override { log->push_back(GetWindow() ? "detached" : "?"); }
        ~Probe() override { log->push_back("deleted"); }
        std::vector<std::string>* log;
    };
    std::vector<std::string> log;
    auto* window = new Window({0, 0, 99, 99}, "quitting", "quitting");
    window->AddChild(new Probe(&log));
    window->Show(true);
    window->Quit(); // from another thread: returns once the window is gone
    EXPECT_THAT(log, ElementsAre("detached", "deleted"));
}

TEST_F(WindowTest, ViewsAttachFromAnotherThreadThatHoldsTheLock) {
    Window* window = Open({0, 0, 99, 99});
    Show(window);
    auto* view = new RecordingView({0, 0, 9, 9}, "late");
    std::thread other([&] {
        window->Lock();
        window->AddChild(view);
        window->Unlock();
    });
    other.join();
    window->Lock();
    EXPECT_EQ(view->GetWindow(), window);
    EXPECT_EQ(view->GetLooper(), window);
    EXPECT_EQ(window->FindView("late"), view);
    // Taking the view out again gives the second event and leaves it to the test, which deletes it
    // below.
    window->RemoveChild(view);
    EXPECT_THAT(view->TakeEvents(), ElementsAre("attached", "detached"));
    window->Unlock();
    delete view;
}

TEST_F(WindowTest, AnExceptionOutOfAttachingReachesTheCallerAndLeavesTheWindowUnlocked) {
    struct Failing : View {
        Failing() : View({0, 0, 9, 9}, "failing") {}
        void AttachedToWindow() override { throw std::runtime_error("no icon"); }
    };
    Window* window = Open({0, 0, 99, 99});
    Show(window);
    std::thread other([&] {
        window->Lock();
        // The hook's exception has to pass through AddChild with the lock count unchanged, so that
        // the single Unlock below frees the window. A lock left behind by the finished thread
        // would stall the click that follows.
        EXPECT_THROW(window->AddChild(new Failing), std::runtime_error);
        window->Unlock();
    });
    other.join();
    display->Click({5, 5});
    Idle(); // the window thread still gets its lock
}

TEST_F(WindowTest, CenteringAndFindingByName) {
    Window* window = Open({0, 0, 199, 99}, "centred");
    window->CenterInScreen();
    // The frame is 200 x 100 on a screen of 1280 x 800: left is (1280 - 200) / 2 = 540 and top is
    // (800 - 100) / 2 = 350. Right and bottom are inclusive, hence 739 and 449.
    EXPECT_EQ(window->GetFrame(), Rect(540, 350, 739, 449));
    Show(window);
    EXPECT_EQ(Desktop::Get().FindWindow("centred"), window);
    EXPECT_EQ(Desktop::Get().FindWindow("nobody"), nullptr);
    EXPECT_EQ(display->GetSurfaceFrame(window->GetSurface()), Rect(540, 350, 739, 449));
}

TEST_F(WindowTest, ScreenshotsAreWrittenAsPng) {
    Window* window = Open({10, 10, 59, 39}, "shot");
    Show(window);
    std::string path = ::testing::TempDir() + "gui-screenshot.png";
    EXPECT_EQ(display->WriteScreenshot(path), OK);
    EXPECT_EQ(display->WriteScreenshot(window->GetSurface(), path), OK);
    // An id that belongs to no surface gives an error code, not an exception.
    EXPECT_EQ(display->WriteScreenshot(9999, path), E_NOT_FOUND);
    std::remove(path.c_str());
}

} // namespace
} // namespace os::test
