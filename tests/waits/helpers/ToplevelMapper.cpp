// A small program for the Wayland window wait tests: after DELAY_MS it shows a toplevel
// window with the app id APP_ID, then stays until it is ended. Started with an activation
// token (XDG_ACTIVATION_TOKEN), it hands the token back for its window once it is shown, as
// toolkits do, so that the compositor may give it the focus.
//   toplevel_mapper APP_ID DELAY_MS
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "e2e_wayland/GreyBuffer.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Connects to the compositor, collects the globals it announces, sleeps, then takes one surface
// through the xdg-shell handshake: a commit without a buffer, a configure event, its
// acknowledgement, and only then a buffer. The listeners run inside main's roundtrip and dispatch
// calls, on the one thread, and pass what they learn to main through a single Globals.
constexpr int WIDTH = 120, HEIGHT = 80;

// Lives on main's stack and is handed to the listeners as their data pointer. A pointer still null
// after the roundtrip means the compositor did not announce that interface.
struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    xdg_activation_v1* activation = nullptr;
    bool configured = false;
};

// Called once for each announced global. Binding at version 1 works with whatever version the
// compositor offers and keeps later versions' events from arriving.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& globals = *static_cast<Globals*>(data);
    if (!strcmp(interface, wl_compositor_interface.name))
        globals.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (!strcmp(interface, wl_shm_interface.name))
        globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (!strcmp(interface, xdg_wm_base_interface.name))
        globals.shell =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (!strcmp(interface, xdg_activation_v1_interface.name))
        globals.activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}
const wl_registry_listener registryListener = {Global, [](void*, wl_registry*, uint32_t) {}};
const xdg_wm_base_listener shellListener = {
    [](void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }};
const xdg_surface_listener surfaceListener = {
    [](void* data, xdg_surface* surface, uint32_t serial) {
        // The acknowledgement must precede the commit that carries the first buffer; the flag then
        // releases main's wait.
        xdg_surface_ack_configure(surface, serial);
        static_cast<Globals*>(data)->configured = true;
    }};
// Sizes the compositor suggests are ignored, and so is its request to close, which leaves the
// window up.
const xdg_toplevel_listener toplevelListener = {
    [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}, [](void*, xdg_toplevel*) {}, nullptr,
    nullptr}; // bound at version 1: no bounds, no capabilities

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: toplevel_mapper APP_ID DELAY_MS\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    Globals globals;
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &globals);
    // Returns once the globals announced so far have gone through Global, so the null checks below
    // are meaningful. Activation is left out of them because it is optional.
    wl_display_roundtrip(display);
    if (!globals.compositor || !globals.shm || !globals.shell)
        return 1;
    xdg_wm_base_add_listener(globals.shell, &shellListener, nullptr);
    long delayMs = atol(argv[2]);
    // Splits the delay so that the nanoseconds stay below one second: 1500 gives 1 s and 500000000
    // ns.
    timespec delay{delayMs / 1000, (delayMs % 1000) * 1000000};
    nanosleep(&delay, nullptr);

    wl_surface* surface = wl_compositor_create_surface(globals.compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(globals.shell, surface);
    xdg_surface_add_listener(shellSurface, &surfaceListener, &globals);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_app_id(toplevel, argv[1]);
    // With no buffer attached, this shows nothing; it asks for the first configure event.
    wl_surface_commit(surface);
    // Dispatch sends the queued requests before it blocks, and a negative result ends the wait if
    // the connection fails.
    while (!globals.configured && wl_display_dispatch(display) >= 0) {
    }
    wl_surface_attach(surface, GreyBuffer(globals.shm, WIDTH, HEIGHT), 0, 0);
    wl_surface_commit(surface);
    const char* token = getenv("XDG_ACTIVATION_TOKEN");
    // An empty token counts as none.
    if (token && *token && globals.activation) {
        xdg_activation_v1_activate(globals.activation, token, surface);
        wl_display_flush(display);
    }
    // Keeps the window up and answers pings until the connection fails.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
