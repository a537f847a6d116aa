/*
 * Turns each callback of the display backend into one SinkEvent and appends it to a log that a
 * test can wait on. The callbacks build the event with the small helpers and pass it to Record,
 * which stores it under the mutex and wakes waiting threads. WaitFor searches the log forward from
 * a cursor and moves the cursor past what it returns, so a test has to wait for events in the
 * order they come. Nothing is removed from the log, which lets Count see all of it.
 */
#include "RecordingSink.h"

// Events skipped on the way to a match are out of reach for later waits. With MOVED, DOWN, UP
// logged, waiting for DOWN sets the cursor to 2, and a wait for MOVED then finds only newer ones.
// A timeout leaves the cursor alone. The matcher runs with the mutex held, so it must not call
// back into the sink.
std::optional<SinkEvent> RecordingSink::WaitFor(SinkEvent::Kind kind, const Match& match,
                                                std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock);
    // One deadline for the whole call: events that do not match wake the loop but do not prolong
    // the wait.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Kept apart from the cursor, and across wakeups, so each event is tested once in a call.
    size_t next = cursor;
    for (;;) {
        for (; next < events.size(); ++next) {
            if (events[next].kind == kind && (!match || match(events[next]))) {
                cursor = next + 1;
                // Returned as a copy, since a later push_back may move the vector's storage.
                return events[next];
            }
        }
        // The wait gives up the mutex, so an event can slip in just as time runs out. The size
        // check sends the loop round once more to look at it before giving up.
        if (arrived.wait_until(guard, deadline) == std::cv_status::timeout && next == events.size())
            return std::nullopt;
    }
}

// Ignores the cursor and does not wait: events already returned by WaitFor count too.
int RecordingSink::Count(SinkEvent::Kind kind) const {
    std::lock_guard guard(lock);
    int count = 0;
    for (const SinkEvent& event : events)
        count += event.kind == kind;
    return count;
}

void RecordingSink::Record(SinkEvent event) {
    {
        std::lock_guard guard(lock);
        events.push_back(std::move(event));
    }
    // Notified after the mutex is released, so a woken waiter can take it at once.
    arrived.notify_all();
}

namespace {

// Fields that a kind does not use keep the defaults of SinkEvent.
SinkEvent Make(SinkEvent::Kind kind, os::surface_id surface) {
    SinkEvent event;
    event.kind = kind;
    event.surface = surface;
    return event;
}

// Leaves qualifiers and time at zero; the button callbacks fill them in afterwards.
SinkEvent Pointer(SinkEvent::Kind kind, os::surface_id surface, const os::Point& where,
                  uint32_t button, uint32_t buttons) {
    SinkEvent event = Make(kind, surface);
    event.where = where;
    event.button = button;
    event.buttons = buttons;
    return event;
}

SinkEvent Key(SinkEvent::Kind kind, os::surface_id surface, const os::String& text,
              const os::String& rawText, uint32_t qualifiers) {
    SinkEvent event = Make(kind, surface);
    event.text = text;
    event.rawText = rawText;
    event.qualifiers = qualifiers;
    return event;
}

SinkEvent WithRect(SinkEvent::Kind kind, os::surface_id surface, const os::Rect& rect) {
    SinkEvent event = Make(kind, surface);
    event.rect = rect;
    return event;
}

} // namespace

void RecordingSink::PointerMoved(os::surface_id surface, const os::Point& screen,
                                 uint32_t buttons) {
    Record(Pointer(SinkEvent::MOVED, surface, screen, 0, buttons));
}

void RecordingSink::PointerLeft(os::surface_id surface) {
    Record(Make(SinkEvent::LEFT, surface));
}

void RecordingSink::ButtonDown(os::surface_id surface, const os::Point& screen, uint32_t button,
                               uint32_t buttons, uint32_t qualifiers, uint32_t time) {
    SinkEvent event = Pointer(SinkEvent::DOWN, surface, screen, button, buttons);
    event.qualifiers = qualifiers;
    event.time = time;
    Record(event);
}

void RecordingSink::ButtonUp(os::surface_id surface, const os::Point& screen, uint32_t button,
                             uint32_t buttons, uint32_t qualifiers, uint32_t time) {
    SinkEvent event = Pointer(SinkEvent::UP, surface, screen, button, buttons);
    event.qualifiers = qualifiers;
    event.time = time;
    Record(event);
}

void RecordingSink::Wheel(os::surface_id surface, const os::Point& screen, const os::Point& delta) {
    SinkEvent event = Pointer(SinkEvent::WHEEL, surface, screen, 0, 0);
    event.delta = delta;
    Record(event);
}

void RecordingSink::KeyDown(os::surface_id surface, const os::String& text,
                            const os::String& rawText, uint32_t qualifiers) {
    Record(Key(SinkEvent::KEY_DOWN, surface, text, rawText, qualifiers));
}

void RecordingSink::KeyUp(os::surface_id surface, const os::String& text, const os::String& rawText,
                          uint32_t qualifiers) {
    Record(Key(SinkEvent::KEY_UP, surface, text, rawText, qualifiers));
}

void RecordingSink::CloseRequested(os::surface_id surface) {
    Record(Make(SinkEvent::CLOSE, surface));
}

void RecordingSink::Exposed(os::surface_id surface, const os::Rect& rect) {
    Record(WithRect(SinkEvent::EXPOSED, surface, rect));
}

void RecordingSink::Configured(os::surface_id surface, const os::Rect& frame) {
    Record(WithRect(SinkEvent::CONFIGURED, surface, frame));
}

// Gaining and losing focus share one kind, so a test that wants one of them has to match on the
// flag.
void RecordingSink::FocusChanged(os::surface_id surface, bool focused) {
    SinkEvent event = Make(SinkEvent::FOCUS, surface);
    event.focused = focused;
    Record(event);
}

// Belongs to no single surface, hence the 0; the reason travels in the text field.
void RecordingSink::DisplayLost(const os::String& reason) {
    SinkEvent event = Make(SinkEvent::LOST, 0);
    event.text = reason;
    Record(event);
}

void RecordingSink::FilesDropped(os::surface_id surface, const os::Point& screen,
                                 const std::vector<os::String>& uris) {
    SinkEvent event = Make(SinkEvent::DROPPED, surface);
    event.where = screen;
    event.uris = uris;
    Record(event);
}
