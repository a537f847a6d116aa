// A window on the headless display that records the messages it gets, and helpers that
// inject input at a view's pixels and wait for the window system to finish handling it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "display/headless/HeadlessDisplay.h"
#include "gui/Desktop.h"
#include "gui/Window.h"

namespace widgets_test {

// Has a mutex of its own for the recorded messages, so a test can wait for them or take them
// without holding the window's lock.
class RecordingWindow : public os::Window {
public:
    explicit RecordingWindow(const os::Rect& frame = os::Rect(100, 100, 499, 399))
        : os::Window(frame, "test_window", "Test") {}

    void HandleMessage(os::Message* message) override {
        // Stores a copy, so the record does not depend on how long the message itself lives.
        std::lock_guard guard(mutex);
        messages.push_back(*message);
        arrived.notify_all();
    }
    // Waits (up to a deadline) until at least `count` messages are here.
    bool WaitForMessages(size_t count) {
        std::unique_lock guard(mutex);
        return arrived.wait_for(guard, std::chrono::seconds(5),
                                [&] { return messages.size() >= count; });
    }
    // Leaves the list empty, so each message is handed out once and the next call returns only
    // what has come since.
    std::vector<os::Message> TakeMessages() {
        std::lock_guard guard(mutex);
        return std::exchange(messages, {});
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<os::Message> messages;
};

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = os::Desktop::StartHeadless();
        ASSERT_NE(display, nullptr);
        window = new RecordingWindow();
    }
    void TearDown() override {
        window->Quit();
        Idle();
        display->SetButtonTime(std::nullopt); // a test that set the presses' time gives it back
    }

    template <class V> V* Add(V* view) {
        window->Lock();
        window->AddChild(view);
        window->Unlock();
        return view;
    }
    void ShowAndFocus(os::View* view = nullptr) {
        window->Show(true);
        window->MakeFocus(true);
        // The window has to be shown and focused before the view asks for the focus; the second
        // wait lets that settle before the first key arrives.
        Idle();
        if (view != nullptr) {
            window->Lock();
            view->MakeFocus(true);
            window->Unlock();
        }
        Idle();
    }
    // A failed ASSERT returns only from this function: the test is marked as failed, but the
    // caller carries on.
    static void Idle() { ASSERT_EQ(os::Desktop::Get().WaitIdle(), os::OK); }

    // The display takes its input in screen coordinates. The result holds for the window's present
    // position, so convert just before use.
    os::Point OnScreen(os::View* view, const os::Point& local) {
        window->Lock();
        const os::Point screen = view->ConvertToScreen(local);
        window->Unlock();
        return screen;
    }
    void ClickAt(os::View* view, const os::Point& local) {
        display->Click(OnScreen(view, local));
        Idle();
    }
    void Press(const char* key, uint32_t qualifiers = 0, const char* raw = "") {
        display->KeyDown(key, qualifiers, raw);
        display->KeyUp(key, qualifiers, raw);
        Idle();
    }
    void Type(const char* text) {
        display->TypeText(text);
        Idle();
    }
    // Empties the record as it reads, so a second call does not see the same codes again.
    std::vector<int32_t> Codes() {
        std::vector<int32_t> codes;
        for (const os::Message& message : window->TakeMessages())
            codes.push_back(message.GetCode());
        return codes;
    }

    os::HeadlessDisplay* display = nullptr;
    RecordingWindow* window = nullptr; // deletes itself when it quits
};

} // namespace widgets_test
