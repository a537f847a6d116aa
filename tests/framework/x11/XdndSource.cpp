/*
 * Plays a whole drag and drop against one window in a single blocking call. Drop takes the
 * selection, announces the types, sends a position and waits for the verdict, then sends the drop,
 * serves the data if the target asks for it and waits for the end. What the target did at each
 * step is collected in the outcome, and a step that times out just leaves its flag false. Messages
 * and property changes go through the probe's connection, and its window serves as both drag
 * source and selection owner.
 */
#include "XdndSource.h"

#include <cstring>

namespace {

constexpr uint32_t XDND_VERSION = 5;

} // namespace

// An empty event mask is enough: selection requests go to the owner and the target's messages to
// the window's creator, whatever the mask.
XdndSource::XdndSource(const std::string& display) : probe(display) {
    window = probe.MakeWindow(XCB_EVENT_MASK_NO_EVENT);
}

void XdndSource::Send(xcb_window_t target, const char* type, uint32_t l0, uint32_t l1, uint32_t l2,
                      uint32_t l3, uint32_t l4) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = probe.Atom(type);
    uint32_t data[5] = {l0, l1, l2, l3, l4};
    std::memcpy(message.data.data32, data, sizeof data);
    xcb_send_event(probe.Get(), 0, target, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(probe.Get());
}

// Messages of other types are thrown away, and the probe's timeout starts anew after each of them.
EventPointer XdndSource::NextClientMessage(const char* type) {
    while (EventPointer event = probe.WaitForEvent(XCB_CLIENT_MESSAGE)) {
        if (reinterpret_cast<xcb_client_message_event_t*>(event.get())->type == probe.Atom(type))
            return event;
    }
    return nullptr;
}

void XdndSource::Answer(const xcb_selection_request_event_t& request, const std::string& uriList) {
    // Old clients may leave the property out, and the convention is then to use the target atom as
    // its name. The data must be stored before the notification, which tells the requestor to read
    // it.
    xcb_atom_t property = request.property ? request.property : request.target;
    xcb_change_property(probe.Get(), XCB_PROP_MODE_REPLACE, request.requestor, property,
                        probe.Atom("text/uri-list"), 8, uint32_t(uriList.size()), uriList.data());
    probe.NotifySelection(request, property);
    xcb_flush(probe.Get());
}

XdndSource::Outcome XdndSource::Drop(xcb_window_t target, int x, int y,
                                     const std::vector<std::string>& types,
                                     const std::string& uriList) {
    Outcome outcome;
    // Ownership comes first because the target may ask for the data as soon as it knows of the
    // drag.
    xcb_set_selection_owner(probe.Get(), window, probe.Atom("XdndSelection"), XCB_CURRENT_TIME);
    uint32_t offered[3] = {0, 0, 0};
    // The enter message has room for three types. With four or more its slots stay 0 and bit 0
    // sends the target to the property, which therefore has to be written before the message goes
    // out.
    bool listed = types.size() > 3;
    if (listed) {
        std::vector<uint32_t> atoms;
        for (const std::string& type : types)
            atoms.push_back(probe.Atom(type.c_str()));
        xcb_change_property(probe.Get(), XCB_PROP_MODE_REPLACE, window, probe.Atom("XdndTypeList"),
                            XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
    } else {
        for (size_t i = 0; i < types.size(); ++i)
            offered[i] = probe.Atom(types[i].c_str());
    }
    Send(target, "XdndEnter", window, (XDND_VERSION << 24) | (listed ? 1 : 0), offered[0],
         offered[1], offered[2]);
    // The point is packed into one value, x in the upper half: (300, 200) becomes 0x012C00C8. A
    // negative y would spill into x.
    Send(target, "XdndPosition", window, 0, (uint32_t(x) << 16) | uint32_t(y), XCB_CURRENT_TIME,
         probe.Atom("XdndActionCopy"));
    if (EventPointer status = NextClientMessage("XdndStatus")) {
        outcome.statusSeen = true;
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(status.get());
        outcome.accepted = (message->data.data32[1] & 1) != 0;
    }
    // The drop goes out even after a refusal or no status at all, but then no request is waited
    // for and `asked` stays false.
    Send(target, "XdndDrop", window, 0, XCB_CURRENT_TIME, 0, 0);
    if (outcome.accepted) {
        if (EventPointer request = probe.WaitForEvent(XCB_SELECTION_REQUEST)) {
            outcome.asked = true;
            Answer(*reinterpret_cast<xcb_selection_request_event_t*>(request.get()), uriList);
        }
    }
    if (EventPointer finished = NextClientMessage("XdndFinished")) {
        outcome.finished = true;
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(finished.get());
        outcome.finishedAccepted = (message->data.data32[1] & 1) != 0;
    }
    return outcome;
}
