// A small program for the window wait tests: after DELAY_MS it maps a top-level window that
// names its pid in _NET_WM_PID, then stays until it is ended.
//   window_mapper DELAY_MS
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: window_mapper DELAY_MS\n");
        return 2;
    }
    long delayMs = atol(argv[1]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    timespec delay{delayMs / 1000, (delayMs % 1000) * 1000000};
    nanosleep(&delay, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char* pidName = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(pidName)), pidName), nullptr);
    uint32_t pid = uint32_t(getpid());
    if (atom)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom->atom,
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
    free(atom);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection))
        free(event);
    return 0;
}
