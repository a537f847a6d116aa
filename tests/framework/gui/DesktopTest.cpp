// The desktop itself: starting on a backend, shutting down, losing the display.
#include "GuiTestSupport.h"

#include <atomic>
#include <stdexcept>

namespace os::test {
namespace {

// Counts its living instances in a counter that belongs to the test, which must outlive the
// windows. The counter is atomic so that a window may be destroyed on another thread than the one
// that created it.
class CountedWindow : public Window {
public:
    explicit CountedWindow(std::atomic<int>* alive)
        : Window({0, 0, 49, 49}, "counted", "counted"), alive(alive) {
        ++*alive;
    }
    ~CountedWindow() override { --*alive; }
    // Agrees to close, so a request to close leads to destruction.
    bool OkToQuit() override { return true; }
    std::atomic<int>* alive;
};

TEST(DesktopLifecycle, StartsOnTheGivenBackendAndShutsDownItsWindows) {
    // Ends a desktop that may still run from an earlier test, since a second Initialize throws, as
    // checked below.
    Desktop::Shutdown();
    auto backend = std::make_unique<HeadlessDisplay>(IPoint(640, 480));
    // Ownership moves to the desktop in the next call, so this pointer is for use only until
    // Shutdown.
    HeadlessDisplay* display = backend.get();
    Desktop::Initialize(std::move(backend));
    EXPECT_EQ(Desktop::GetHeadless(), display);
    EXPECT_EQ(Desktop::Get().GetScreenSize(), IPoint(640, 480));
    EXPECT_THROW(Desktop::Initialize(std::make_unique<HeadlessDisplay>()), std::logic_error);

    std::atomic<int> alive = 0;
    (new CountedWindow(&alive))->Show(true);
    (new CountedWindow(&alive))->Show(true);
    ASSERT_EQ(Desktop::Get().WaitIdle(), OK);
    EXPECT_EQ(Desktop::Get().GetWindows().size(), 2u);
    Desktop::Shutdown();
    // Checked without waiting: the windows must be gone by the time Shutdown returns.
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(Desktop::IsInitialized());
    // Nothing starts a display behind the back of whoever runs the program.
    EXPECT_THROW(Desktop::Get(), std::logic_error);
    EXPECT_EQ(Desktop::GetHeadless(), nullptr);
    // Besides being checked, this leaves a headless desktop running for the tests that follow.
    EXPECT_NE(Desktop::StartHeadless(), nullptr);
    EXPECT_EQ(Desktop::Get().GetScreenSize(), HeadlessDisplay::DEFAULT_SCREEN_SIZE);
}

TEST_F(GuiTest, LosingTheDisplayAsksEveryWindowToClose) {
    std::atomic<int> alive = 0;
    auto* window = new CountedWindow(&alive);
    Show(window);
    // Fetched while the window surely exists; after the loss it may be deleted at any moment, and
    // only the id is used.
    surface_id surface = window->GetSurface();
    ::testing::internal::CaptureStderr();
    display->LoseDisplay("test");
    EXPECT_TRUE(display->WaitUntilDestroyed(surface, 5000000));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("test"));
}

TEST(DesktopLifecycle, TheLostDisplayHookHearsOfTheLossWithItsReason) {
    Desktop::Shutdown();
    auto backend = std::make_unique<HeadlessDisplay>(IPoint(640, 480));
    HeadlessDisplay* display = backend.get();
    std::vector<String> heard;
    Desktop::Initialize(std::move(backend), [&](const String& why) { heard.push_back(why); });
    std::atomic<int> alive = 0;
    auto* window = new CountedWindow(&alive);
    window->Show(true);
    ASSERT_EQ(Desktop::Get().WaitIdle(), OK);
    surface_id surface = window->GetSurface();
    ::testing::internal::CaptureStderr();
    display->LoseDisplay("cable pulled"); // the headless sink runs on this thread
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, std::vector<String>{"cable pulled"});
    // The windows were asked to close all the same.
    EXPECT_TRUE(display->WaitUntilDestroyed(surface, 5000000));
    Desktop::Shutdown(); // the hook holds this test's locals
    Desktop::StartHeadless();
}

TEST_F(GuiTest, WaitIdleCoversMessagesThatHandlingPosted) {
    // A view that forwards every message to the next window: WaitIdle must follow the chain.
    struct Relay : View {
        Relay(Handler* next) : View({0, 0, 9, 9}, "relay"), next(next) {}
        void HandleMessage(Message* message) override {
            ++count;
            // The message is posted to the next handler, not handled within this call, so new work
            // appears while WaitIdle is already waiting.
            if (next)
                Messenger(next).SendMessage(*message);
        }
        Handler* next;
        int count = 0;
    };
    // The end of the chain is built first, because the starting relay needs a pointer to it.
    Window* last = Open({0, 0, 9, 9}, "last");
    auto* end = new Relay(nullptr);
    last->AddChild(end);
    Window* first = Open({20, 0, 29, 9}, "first");
    auto* start = new Relay(end);
    first->AddChild(start);
    Show(last);
    Show(first);
    for (int i = 0; i < 20; ++i)
        Messenger(start).SendMessage(Message(1));
    Idle();
    // The count is changed while the window handles messages, so it is read under the window's
    // lock.
    last->Lock();
    EXPECT_EQ(end->count, 20);
    last->Unlock();
}

} // namespace
} // namespace os::test
