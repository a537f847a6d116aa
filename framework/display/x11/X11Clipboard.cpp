/*
 * Passes text between the program and other X clients through the CLIPBOARD selection, using a
 * small window as its address. SetText claims the selection, and AnswerRequest then serves the
 * text to clients that ask. Request answers from the own text when it can; otherwise it queues the
 * callback and starts a conversion, whose result reaches TakeResult and, for piecewise transfers,
 * TakeIncrementalPart. Finish ends each conversion and answers all who wait. The lock guards the
 * texts, flags and queue, and is released before callbacks run.
 */
#include "display/x11/X11Clipboard.h"

#include "display/x11/X11EventLoop.h"

namespace os::x11 {

namespace {

// A text larger than this is refused rather than gathered without end.
constexpr size_t MAX_RECEIVED_BYTES = size_t(64) << 20;
// The request counts in units of four bytes: 1073741823 units are 4294967292 bytes, which still
// fits in 32 bits.
constexpr uint32_t WHOLE_PROPERTY = UINT32_MAX / 4;

std::string Latin1ToUtf8(const char* bytes, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        auto byte = uint8_t(bytes[i]);
        if (byte < 0x80) {
            text.push_back(char(byte));
        } else {
            // Latin-1 bytes equal their code points, so two bytes are enough: 0xe9 gives 0xc3
            // (0xc0 | 3) and 0xa9 (0x80 | 0x29).
            text.push_back(char(0xc0 | (byte >> 6)));
            text.push_back(char(0x80 | (byte & 0x3f)));
        }
    }
    return text;
}

} // namespace

X11Clipboard::X11Clipboard(const X11Connection& connection, X11EventLoop& loop)
    : connection(connection), loop(loop) {
    window = xcb_generate_id(connection.Get());
    // Without this mask no PropertyNotify would arrive, and the pieces of an INCR transfer would
    // go unnoticed.
    uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection.Get(), XCB_COPY_FROM_PARENT, window, connection.GetRoot(), -1, -1,
                      1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);
}

X11Clipboard::~X11Clipboard() {
    xcb_destroy_window(connection.Get(), window);
}

void X11Clipboard::SetText(const String& text, xcb_timestamp_t time) {
    {
        std::lock_guard guard(lock);
        // The text is in place before the claim goes out, so a request that follows at once finds
        // it.
        ownText = text;
        owning = true;
        xcb_set_selection_owner(connection.Get(), window, connection[Atom::CLIPBOARD], time);
        xcb_flush(connection.Get());
    }
    loop.Wake();
}

void X11Clipboard::Request(ReplyFunction reply, xcb_timestamp_t time) {
    String text;
    {
        std::unique_lock guard(lock);
        // Own text needs no trip through the server, and on a broken connection no answer would
        // come, so the caller is told of the failure now.
        bool answerNow = owning || connection.HasError();
        if (!answerNow) {
            waiting.push_back(std::move(reply));
            // One conversion in progress answers everyone who asked meanwhile.
            if (waiting.size() > 1)
                return;
            xcb_atom_t property = connection[Atom::DAWNRUN_SELECTION];
            xcb_delete_property(connection.Get(), window, property);
            xcb_convert_selection(connection.Get(), window, connection[Atom::CLIPBOARD],
                                  connection[Atom::UTF8_STRING], property, time);
            xcb_flush(connection.Get());
        }
        text = ownText;
        if (answerNow) {
            bool ok = owning;
            // The callback may call the clipboard again, which would need the lock still held
            // here.
            guard.unlock();
            reply(ok, ok ? text : String());
            return;
        }
    }
    // Covers an owner that never answers: TimerExpired then fails everyone waiting.
    loop.ArmTimer(REPLY_TIMEOUT);
    loop.Wake();
}

bool X11Clipboard::HandleEvent(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client, as a selection owner's SelectionNotify is:
    // 159 & 0x7f gives 31, the plain type.
    switch (event.response_type & 0x7f) {
    case XCB_SELECTION_REQUEST: {
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        if (request.owner != window)
            return false;
        AnswerRequest(request);
        return true;
    }
    case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        if (clear.owner != window)
            return false;
        std::lock_guard guard(lock);
        // Another client owns the clipboard now, so the next Request has to ask the server.
        owning = false;
        ownText = String();
        return true;
    }
    case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (notify.requestor != window)
            return false;
        TakeResult(notify);
        return true;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window != window)
            return false;
        TakeIncrementalPart(notify);
        return true;
    }
    default:
        return false;
    }
}

// A notification goes out even for a refusal, with no property named, so the requestor isn't left
// waiting. The property is written before the notification because the requestor reads it on
// arrival.
void X11Clipboard::AnswerRequest(const xcb_selection_request_event_t& request) {
    // Clients from before ICCCM 2 name no property; the target's name is used instead.
    xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    String text;
    bool own;
    {
        std::lock_guard guard(lock);
        own = owning && request.selection == connection[Atom::CLIPBOARD];
        text = ownText;
    }
    xcb_connection_t* c = connection.Get();
    bool answered = false;
    if (own && request.target == connection[Atom::TARGETS]) {
        xcb_atom_t targets[] = {connection[Atom::TARGETS], connection[Atom::UTF8_STRING]};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                            32, 2, targets);
        answered = true;
    } else if (own && request.target == connection[Atom::UTF8_STRING] &&
               text.size() + 64 <= connection.GetMaxRequestBytes()) {
        // Texts too large for one request would need INCR; they are refused instead.
        connection.SetBytes(request.requestor, property, connection[Atom::UTF8_STRING], text.str());
        answered = true;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered ? property : xcb_atom_t(XCB_ATOM_NONE);
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

void X11Clipboard::TakeResult(const xcb_selection_notify_event_t& notify) {
    // The owner refused the conversion, or the selection has no owner.
    if (notify.property == XCB_ATOM_NONE) {
        Finish(false);
        return;
    }
    xcb_connection_t* c = connection.Get();
    // Deleting the property as it is read tells an INCR owner to send the first piece.
    Reply<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c,
                               xcb_get_property(c, 1, window, notify.property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, WHOLE_PROPERTY),
                               nullptr)};
    if (!reply) {
        Finish(false);
        return;
    }
    // The property holds no text yet, only the announcement of pieces to come.
    if (reply->type == connection[Atom::INCR]) {
        {
            std::lock_guard guard(lock);
            incremental = true;
            received.clear();
        }
        loop.ArmTimer(REPLY_TIMEOUT);
        return;
    }
    auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    auto length = size_t(xcb_get_property_value_length(reply.get()));
    // The type actually delivered decides the decoding, since an owner may ignore the target asked
    // for.
    if (reply->type == connection[Atom::UTF8_STRING]) {
        std::lock_guard guard(lock);
        received.assign(bytes, length);
    } else if (reply->type == XCB_ATOM_STRING) {
        std::lock_guard guard(lock);
        received = Latin1ToUtf8(bytes, length);
    } else {
        Finish(false);
        return;
    }
    Finish(true);
}

void X11Clipboard::TakeIncrementalPart(const xcb_property_notify_event_t& notify) {
    // Reading with delete raises a notification too, with the deleted state, and that one is no
    // new piece.
    if (notify.atom != connection[Atom::DAWNRUN_SELECTION] ||
        notify.state != XCB_PROPERTY_NEW_VALUE) {
        return;
    }
    {
        std::lock_guard guard(lock);
        // The owner's first write is notified before its SelectionNotify. Reading it here would
        // delete the property before TakeResult sees it.
        if (!incremental)
            return;
    }
    xcb_connection_t* c = connection.Get();
    Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c,
        xcb_get_property(c, 1, window, notify.atom, XCB_GET_PROPERTY_TYPE_ANY, 0, WHOLE_PROPERTY),
        nullptr)};
    if (!reply) {
        Finish(false);
        return;
    }
    auto length = size_t(xcb_get_property_value_length(reply.get()));
    if (length == 0) { // the empty piece ends the transfer
        Finish(true);
        return;
    }
    bool tooLarge;
    {
        std::lock_guard guard(lock);
        received.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        // Checked after appending, so the piece that passes 67108864 bytes is held briefly before
        // Finish drops everything.
        tooLarge = received.size() > MAX_RECEIVED_BYTES;
    }
    if (tooLarge)
        Finish(false);
    else
        loop.ArmTimer(REPLY_TIMEOUT);
}

void X11Clipboard::TimerExpired() {
    Finish(false);
}

void X11Clipboard::FailPending() {
    Finish(false);
}

// Swapping the queue out under the lock makes a Request from within a callback start a new
// conversion instead of joining this one. Clearing incremental makes late pieces ignored, and a
// failure discards whatever was gathered. With nobody waiting, no callback runs.
void X11Clipboard::Finish(bool ok) {
    std::vector<ReplyFunction> replies;
    String text;
    {
        std::lock_guard guard(lock);
        replies.swap(waiting);
        if (ok)
            text = String(std::move(received));
        received.clear();
        incremental = false;
    }
    // Must precede the callbacks: one that calls Request arms the timer for its own conversion,
    // and this would overwrite it.
    loop.ArmTimer(0);
    for (ReplyFunction& reply : replies)
        reply(ok, text);
}

} // namespace os::x11
