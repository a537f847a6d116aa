// A DisplaySink that records what the backend reports, and lets a test wait for one event
// with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "display/Backend.h"

struct SinkEvent {
    enum Kind {
        MOVED,
        LEFT,
        DOWN,
        UP,
        WHEEL,
        KEY_DOWN,
        KEY_UP,
        CLOSE,
        EXPOSED,
        CONFIGURED,
        FOCUS,
        LOST,
        DROPPED
    } kind = MOVED;
    os::surface_id surface = 0;
    os::Point where;
    os::Point delta;
    uint32_t button = 0;
    uint32_t buttons = 0;
    os::String text;
    os::String rawText;
    uint32_t qualifiers = 0;
    uint32_t time = 0; // presses and releases: the server's timestamp
    os::Rect rect;     // exposed rectangle or configured frame
    bool focused = false;
    std::vector<os::String> uris; // dropped
};

class RecordingSink : public os::DisplaySink {
public:
    using Match = std::function<bool(const SinkEvent&)>;

    // The first event of `kind` after the last one waited for that `match` accepts; nothing
    // when none comes before the deadline.
    std::optional<SinkEvent> WaitFor(SinkEvent::Kind kind, const Match& match = {},
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
    int Count(SinkEvent::Kind kind) const;

    void PointerMoved(os::surface_id surface, const os::Point& screen, uint32_t buttons) override;
    void PointerLeft(os::surface_id surface) override;
    void ButtonDown(os::surface_id surface, const os::Point& screen, uint32_t button,
                    uint32_t buttons, uint32_t qualifiers, uint32_t time) override;
    void ButtonUp(os::surface_id surface, const os::Point& screen, uint32_t button,
                  uint32_t buttons, uint32_t qualifiers, uint32_t time) override;
    void Wheel(os::surface_id surface, const os::Point& screen, const os::Point& delta) override;
    void KeyDown(os::surface_id surface, const os::String& text, const os::String& rawText,
                 uint32_t qualifiers) override;
    void KeyUp(os::surface_id surface, const os::String& text, const os::String& rawText,
               uint32_t qualifiers) override;
    void CloseRequested(os::surface_id surface) override;
    void Exposed(os::surface_id surface, const os::Rect& rect) override;
    void Configured(os::surface_id surface, const os::Rect& frame) override;
    void FocusChanged(os::surface_id surface, bool focused) override;
    void DisplayLost(const os::String& reason) override;
    void FilesDropped(os::surface_id surface, const os::Point& screen,
                      const std::vector<os::String>& uris) override;

private:
    void Record(SinkEvent event);

    mutable std::mutex lock;
    std::condition_variable arrived;
    std::vector<SinkEvent> events;
    size_t cursor = 0; // events before it have been waited for
};
