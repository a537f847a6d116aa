/*
 * Questions the X server over a single xcb connection that lives as long as the object. The
 * queries wait for their reply on the spot, copy what they need and free it; a failed request
 * gives an empty, false or XCB_ATOM_NONE result instead of an error. Property reading is layered:
 * atom names come from 32-bit values, which come from raw bytes. Events share the connection and
 * are consumed in order, so a wait for one type loses the others that came before it. Requests
 * without a reply may sit in xcb's buffer until a flush or Sync.
 */
#include "XProbe.h"

#include <poll.h>

#include <cstring>
#include <stdexcept>

XProbe::XProbe(const std::string& display) {
    connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked for
    // before the setup data is read.
    if (xcb_connection_has_error(connection))
        throw std::runtime_error("the probe cannot connect to " + display);
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

XProbe::~XProbe() {
    xcb_disconnect(connection);
}

// The 0 creates a missing atom, so asking for a name nobody has used still gives a valid atom;
// XCB_ATOM_NONE means that the request itself failed.
xcb_atom_t XProbe::Atom(const char* name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

std::string XProbe::AtomName(xcb_atom_t atom) const {
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length must be passed along.
    std::string name(xcb_get_atom_name_name(reply), size_t(xcb_get_atom_name_name_length(reply)));
    free(reply);
    return name;
}

// The limit counts four-byte units, so up to 4 MiB are read, and the first 0 leaves the property
// in place. A missing property still gets a reply, with no type and no bytes; a window that does
// not exist gets none.
std::string XProbe::GetBytes(xcb_window_t window, const char* property, xcb_atom_t* type) const {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, Atom(property),
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                               nullptr);
    if (type)
        *type = reply ? reply->type : xcb_atom_t(XCB_ATOM_NONE);
    if (!reply)
        return {};
    std::string bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                      size_t(xcb_get_property_value_length(reply)));
    free(reply);
    return bytes;
}

std::vector<uint32_t> XProbe::GetValues(xcb_window_t window, const char* property,
                                        xcb_atom_t* type) const {
    std::string bytes = GetBytes(window, property, type);
    // Whole values only: ten bytes give two values and the last two bytes are ignored.
    std::vector<uint32_t> values(bytes.size() / 4);
    if (!values.empty()) // an absent property: data() may be null, which memcpy must not get
        memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

std::vector<std::string> XProbe::GetAtomNames(xcb_window_t window, const char* property) const {
    std::vector<std::string> names;
    for (uint32_t atom : GetValues(window, property))
        names.push_back(AtomName(atom));
    return names;
}

bool XProbe::IsOverrideRedirect(xcb_window_t window) const {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    bool result = reply && reply->override_redirect;
    free(reply);
    return result;
}

bool XProbe::IsViewable(xcb_window_t window) const {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    // Viewable is more than mapped: all the ancestors must be mapped too.
    bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return result;
}

std::vector<uint32_t> XProbe::GetPixels(xcb_window_t window, int x, int y, int width,
                                        int height) const {
    // The server refuses a window that is not viewable or a rectangle that reaches outside the
    // screen, which ends in an empty result.
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x),
                                          int16_t(y), uint16_t(width), uint16_t(height), ~0u),
                            nullptr);
    if (!reply)
        return {};
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // The copy expects four bytes a pixel, as in a 24-bit image. A shorter reply is not copied at
    // all and leaves every pixel 0.
    if (size_t(xcb_get_image_data_length(reply)) >= pixels.size() * 4)
        memcpy(pixels.data(), xcb_get_image_data(reply), pixels.size() * 4);
    // At depth 24 the top byte carries no color and its content is not defined, so it is cleared
    // to make pixels comparable.
    for (uint32_t& pixel : pixels)
        pixel &= 0xffffff;
    free(reply);
    return pixels;
}

xcb_window_t XProbe::MakeWindow(uint32_t eventMask) {
    xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);
    // Other clients can be given the id at once, because the window exists on the server when this
    // returns.
    Sync();
    return window;
}

// Empties xcb's queue before sleeping on the socket, as events already read into memory would not
// wake poll. Nothing here sends buffered requests, so the caller has to flush whatever should
// cause the event.
EventPointer XProbe::WaitForEvent(uint8_t type, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (EventPointer event{xcb_poll_for_event(connection)}) {
            // The top bit marks events sent by another client with SendEvent. Without the mask a
            // client message, 33, would arrive as 161 and not match.
            if ((event->response_type & 0x7f) == type)
                return event;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a millisecond left counts as none. The error check is needed because a broken
        // connection would keep poll returning at once until the deadline.
        if (left.count() <= 0 || xcb_connection_has_error(connection))
            return nullptr;
        pollfd waitFor{xcb_get_file_descriptor(connection), POLLIN, 0};
        // The result does not matter: after data, a timeout or a signal the loop looks at the
        // queue and the clock again.
        poll(&waitFor, 1, int(left.count()));
    }
}

// Time, selection and target are copied from the request so that the requestor can match the
// answer to it. The event is only queued; the caller flushes.
void XProbe::NotifySelection(const xcb_selection_request_event_t& request,
                             xcb_atom_t property) const {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

void XProbe::Sync() const {
    // The server handles one connection's requests in order, so the reply to this harmless
    // question means that all earlier ones are done.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
