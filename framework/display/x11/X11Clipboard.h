// os::x11::X11Clipboard: the CLIPBOARD selection, for UTF-8 text both ways.
//
// Owning: SetText() takes the selection with a hidden window of its own and answers other
// clients' requests for TARGETS and UTF8_STRING. Asking: Request() converts the selection
// into a property of that window and replies when SelectionNotify (and, for large texts, the
// INCR transfer) has brought it in, or when the owner stays silent for too long.
//
// Threading: SetText() and Request() may be called from any thread; HandleEvent() and
// TimerExpired() run on the event loop's thread. Replies run without the lock held: on
// the calling thread when the text is ours, else on the event loop's thread.
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <mutex>
#include <vector>

#include "core/String.h"
#include "core/Types.h"
#include "display/x11/X11Connection.h"

namespace os::x11 {

class X11EventLoop;

class X11Clipboard {
public:
    using ReplyFunction = std::function<void(bool ok, const String& text)>;
    static constexpr bigtime_t REPLY_TIMEOUT = 2000000;

    // Both must outlive the clipboard; the loop's timer is the clipboard's.
    X11Clipboard(const X11Connection& connection, X11EventLoop& loop);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // `time` is the last input event's time (0: current time).
    void SetText(const String& text, xcb_timestamp_t time);
    void Request(ReplyFunction reply, xcb_timestamp_t time);

    // Takes selection and property events for the clipboard's window; true when it did.
    bool HandleEvent(const xcb_generic_event_t& event);
    void TimerExpired();
    // Ends every request in progress with a failure (the display is gone or stopping).
    void FailPending();

private:
    void AnswerRequest(const xcb_selection_request_event_t& request);
    void TakeResult(const xcb_selection_notify_event_t& notify);
    void TakeIncrementalPart(const xcb_property_notify_event_t& notify);
    void Finish(bool ok);

    const X11Connection& connection; // observer
    X11EventLoop& loop;              // observer
    xcb_window_t window = 0;

    std::mutex lock;
    String ownText; // what we hand out while we own the selection
    bool owning = false;
    std::vector<ReplyFunction> waiting; // requests for the one conversion in progress
    // An INCR transfer in progress: the owner sends the text in pieces.
    bool incremental = false;
    std::string received;
};

} // namespace os::x11
