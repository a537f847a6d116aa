// What a panel or window manager hears of launches: the startup notification messages sent
// to the root window, printed one a line as they are completed, after a first line "ready"
// once it listens. Runs until it is ended or the server goes.
//   startup-info-probe
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr size_t PIECE_BYTES = 20;

xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "startup-info-probe: no X display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_atom_t begin = Intern(connection, "_NET_STARTUP_INFO_BEGIN");
    xcb_atom_t more = Intern(connection, "_NET_STARTUP_INFO");
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // Listening once the server has the mask: a round trip.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    printf("ready\n");
    fflush(stdout);

    std::map<xcb_window_t, std::string> partial; // by sending window
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->format == 8 && (message->type == begin || message->type == more)) {
                std::string& text = partial[message->window];
                if (message->type == begin)
                    text.clear();
                const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                size_t length = strnlen(bytes, PIECE_BYTES);
                text.append(bytes, length);
                if (length < PIECE_BYTES) {
                    printf("%s\n", text.c_str());
                    fflush(stdout);
                    partial.erase(message->window);
                }
            }
        }
        free(event);
    }
    return 0;
}
