/*
 * Carries one drag at a time from the source's first message to its last. HandleEvent sorts the
 * messages: an enter fills the drag state and decides whether the offered types suit, a position
 * is answered from that decision, and a drop asks for the data. The data comes back later as a
 * SelectionNotify, which Deliver reads, acknowledges and hands to the callback. A position or drop
 * that does not match the stored source and target is ignored, and Reset ends the drag.
 */
#include "display/x11/X11DropTarget.h"

#include <cstring>

#include "display/UriList.h"

namespace os::x11 {

namespace {

// In the order of the enum Name, whose values index atoms. The static_assert in the constructor
// compares only the counts, so a new name has to go in at the same place in both.
constexpr const char* ATOM_NAMES[] = {
    "XdndAware",    "XdndEnter",      "XdndPosition",  "XdndStatus",
    "XdndLeave",    "XdndDrop",       "XdndFinished",  "XdndSelection",
    "XdndTypeList", "XdndActionCopy", "text/uri-list", "DAWNRUN_DROP",
};
constexpr uint32_t OLDEST_SOURCE_VERSION = 3;
// XdndEnter's second value: bit 0 says the types are in XdndTypeList, the top byte is the
// source's version.
constexpr uint32_t MORE_THAN_THREE_TYPES = 1;
constexpr int VERSION_SHIFT = 24;
// XdndStatus's second value.
constexpr uint32_t STATUS_ACCEPT = 1;
constexpr uint32_t STATUS_SEND_POSITIONS = 2;
constexpr uint32_t FINISHED_ACCEPTED = 1;
// Type lists longer than this are not a drag source's.
constexpr uint32_t MAX_TYPE_LIST = 1024;
// A drop of a few thousand paths fits; the property is read in one piece, in 32-bit units.
constexpr uint32_t MAX_URI_LIST_WORDS = 1 << 20;

Point PackedPoint(uint32_t value) {
    // x is in the high half and y in the low half. The int16_t casts keep the sign: 0xfff60014
    // gives (-10, 20).
    return {float(int16_t(value >> 16)), float(int16_t(value & 0xffff))};
}

} // namespace

X11DropTarget::X11DropTarget(const X11Connection& connection) : connection(connection) {
    static_assert(std::size(ATOM_NAMES) == NAME_COUNT);
    xcb_connection_t* c = connection.Get();
    xcb_intern_atom_cookie_t cookies[NAME_COUNT];
    // All requests go out before the first reply is read, so the whole table costs about one round
    // trip instead of twelve.
    for (int i = 0; i < NAME_COUNT; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(ATOM_NAMES[i])), ATOM_NAMES[i]);
    for (int i = 0; i < NAME_COUNT; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

void X11DropTarget::Advertise(xcb_window_t window) const {
    connection.SetValues(window, atoms[AWARE], XCB_ATOM_ATOM, {XDND_VERSION});
}

bool X11DropTarget::HandleEvent(const xcb_generic_event_t& event,
                                const std::function<bool(xcb_window_t)>& isOurs,
                                const DropFunction& drop) {
    // Bit 7 marks an event that a client sent with SendEvent, as XDND messages are: a client
    // message then arrives as 161 and is 33 after the mask.
    uint8_t type = event.response_type & 0x7f;
    if (type == XCB_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (!dropping || notify.requestor != target || notify.selection != atoms[SELECTION])
            return false;
        Deliver(notify, drop);
        return true;
    }
    if (type != XCB_CLIENT_MESSAGE)
        return false;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.format != 32 || !isOurs(message.window))
        return false;
    if (message.type == atoms[ENTER])
        Enter(message);
    else if (message.type == atoms[POSITION])
        Position(message);
    else if (message.type == atoms[DROP])
        Drop(message);
    else if (message.type == atoms[LEAVE])
        Reset();
    else
        return false;
    return true;
}

void X11DropTarget::Enter(const xcb_client_message_event_t& event) {
    const uint32_t* data = event.data.data32;
    Reset();
    // Set before the version check, so that positions from a source that is too old still match
    // and get a refusing status.
    source = data[0];
    target = event.window;
    // With data[1] = 0x05000001 the version is 5 and bit 0 is set, so the types are read from the
    // source's property. With bit 0 clear they are the atoms in data[2] to data[4].
    version = data[1] >> VERSION_SHIFT;
    if (version < OLDEST_SOURCE_VERSION)
        return; // too old to speak to: never accepted
    if (data[1] & MORE_THAN_THREE_TYPES) {
        acceptable = SourceOffersUris(source);
    } else {
        for (int i = 2; i < 5; ++i)
            acceptable = acceptable || data[i] == atoms[URI_LIST];
    }
}

bool X11DropTarget::SourceOffersUris(xcb_window_t window) const {
    xcb_get_property_cookie_t cookie = xcb_get_property(
        connection.Get(), 0, window, atoms[TYPE_LIST], XCB_ATOM_ATOM, 0, MAX_TYPE_LIST);
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection.Get(), cookie, nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four: 12 bytes are 3 types.
    int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (types[i] == atoms[URI_LIST])
            return true;
    }
    return false;
}

void X11DropTarget::Position(const xcb_client_message_event_t& event) {
    const uint32_t* data = event.data.data32;
    if (data[0] != source || event.window != target)
        return; // a position without its enter
    lastPosition = PackedPoint(data[2]);
    // Positions keep coming (no rectangle to be quiet in): the whole strip takes the drop.
    uint32_t status[5] = {target, acceptable ? STATUS_ACCEPT | STATUS_SEND_POSITIONS : 0u, 0, 0,
                          acceptable ? atoms[ACTION_COPY] : uint32_t(XCB_ATOM_NONE)};
    SendToSource(atoms[STATUS], status);
}

void X11DropTarget::Drop(const xcb_client_message_event_t& event) {
    const uint32_t* data = event.data.data32;
    if (data[0] != source || event.window != target)
        return;
    if (!acceptable) {
        Finish(false);
        return;
    }
    xcb_timestamp_t time = version >= 1 ? data[2] : XCB_CURRENT_TIME;
    xcb_convert_selection(connection.Get(), target, atoms[SELECTION], atoms[URI_LIST],
                          atoms[TRANSFER_PROPERTY], time);
    xcb_flush(connection.Get());
    // HandleEvent passes the SelectionNotify on to Deliver only while this is set.
    dropping = true;
}

void X11DropTarget::Deliver(const xcb_selection_notify_event_t& notify, const DropFunction& drop) {
    std::vector<String> uris;
    if (notify.property != XCB_ATOM_NONE) {
        // The 1 deletes the property once it has been read to its end. 1 << 20 words are 4 MiB; a
        // longer list leaves bytes_after above 0 and counts as no URIs at all, not as a shortened
        // list.
        xcb_get_property_cookie_t cookie =
            xcb_get_property(connection.Get(), 1, target, atoms[TRANSFER_PROPERTY],
                             XCB_GET_PROPERTY_TYPE_ANY, 0, MAX_URI_LIST_WORDS);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection.Get(), cookie, nullptr));
        if (reply && reply->format == 8 && reply->bytes_after == 0) {
            const char* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
            uris = os::ParseUriList(
                std::string(bytes, size_t(xcb_get_property_value_length(reply.get()))));
        }
    }
    // Copied first because Finish resets target. The source gets its answer before the callback
    // runs, so a slow callback does not keep it waiting.
    xcb_window_t window = target;
    Point at = lastPosition;
    Finish(!uris.empty());
    if (!uris.empty())
        drop(window, at, uris);
}

void X11DropTarget::SendToSource(xcb_atom_t type, const uint32_t (&data)[5]) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = source;
    message.type = type;
    std::memcpy(message.data.data32, data, sizeof data);
    xcb_send_event(connection.Get(), 0, source, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection.Get());
}

void X11DropTarget::Finish(bool accepted) {
    uint32_t finished[5] = {target, accepted ? FINISHED_ACCEPTED : 0u,
                            accepted ? atoms[ACTION_COPY] : uint32_t(XCB_ATOM_NONE), 0, 0};
    // Sent before Reset, which clears the source that the message is addressed to.
    SendToSource(atoms[FINISHED], finished);
    Reset();
}

void X11DropTarget::Reset() {
    source = 0;
    target = 0;
    version = 0;
    acceptable = false;
    dropping = false;
}

} // namespace os::x11
