// Shared helpers of the window-system tests: a headless desktop, windows that end with the
// test, and a view that records what reaches its hooks.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Time.h"
#include "display/headless/HeadlessDisplay.h"
#include "gui/Desktop.h"
#include "gui/Window.h"

namespace os::test {

// One pixel of a CS_RGB32 bitmap as 0xAARRGGBB.
inline uint32_t PixelAt(const Bitmap& bitmap, int x, int y) {
    auto* raster = const_cast<Bitmap&>(bitmap).LockRaster();
    uint32_t value =
        reinterpret_cast<const uint32_t*>(raster + size_t(y) * bitmap.GetBytesPerRow())[x];
    const_cast<Bitmap&>(bitmap).UnlockRaster();
    return value;
}

inline uint32_t Pixel(const Color32_s& c) {
    return uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

// Records hook calls as short strings, e.g. "move 0 (3,4)", "down 1 (3,4)".
class RecordingView : public View {
public:
    RecordingView(const Rect& frame, const String& name, uint32_t mask = FOLLOW_LEFT | FOLLOW_TOP,
                  uint32_t flags = WID_WILL_DRAW)
        : View(frame, name, mask, flags) {}

    void MouseMove(const Point& p, int transition, uint32_t buttons, Message*) override {
        Note("move " + std::to_string(transition) + At(p) + " b" + std::to_string(buttons));
    }
    void MouseDown(const Point& p, uint32_t buttons) override {
        Note("down " + std::to_string(buttons) + At(p));
    }
    void MouseUp(const Point& p, uint32_t buttons, Message*) override {
        Note("up " + std::to_string(buttons) + At(p));
    }
    void WheelMoved(const Point& delta) override { Note("wheel" + At(delta)); }
    void KeyDown(const char* text, const char*, uint32_t qualifiers) override {
        Note(std::string("key ") + text + " q" + std::to_string(qualifiers));
    }
    void Activated(bool active) override { Note(active ? "focus" : "unfocus"); }
    void AttachedToWindow() override { Note("attached"); }
    void DetachedFromWindow() override { Note("detached"); }
    void FrameSized(const Point& delta) override { Note("sized" + At(delta)); }
    void Paint(const Rect& update) override {
        ++paints;
        lastUpdate = update;
        if (fill.alpha)
            FillRect(update, fill);
    }

    // Read with the window locked, or after WaitIdle.
    std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }
    std::vector<std::string> events;
    int paints = 0;
    Rect lastUpdate;
    Color32_s fill{0, 0, 0, 0};

private:
    static std::string At(const Point& p) {
        char text[64];
        std::snprintf(text, sizeof text, " (%g,%g)", double(p.x), double(p.y));
        return text;
    }
    void Note(std::string event) { events.push_back(std::move(event)); }
};

// Every test starts with the pointer parked over no window and ends with its windows gone.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = Desktop::StartHeadless();
        ASSERT_NE(display, nullptr);
        for (uint32_t button : {1u, 2u, 4u}) {
            if (display->GetButtons() & button)
                display->ReleaseButton(button);
        }
        display->MovePointer({1279, 799});
    }
    void TearDown() override {
        for (Window* window : windows)
            window->Quit();
        Idle();
    }
    // A shown window whose lifetime is the test's.
    Window* Open(const Rect& frame, const String& name = "test", uint32_t flags = 0) {
        Window* window = new Window(frame, name, name, flags);
        windows.push_back(window);
        return window;
    }
    void Show(Window* window) {
        window->Show(true);
        Idle();
    }
    void Idle() { ASSERT_EQ(Desktop::Get().WaitIdle(5000000), OK); }

    HeadlessDisplay* display = nullptr;
    std::vector<Window*> windows;
};

} // namespace os::test
