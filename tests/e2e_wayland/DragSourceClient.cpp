// drag-source: a window that starts a drag of a text/uri-list when a button is pressed in
// it, for the end-to-end test of drops onto the strip.
//
//   drag-source URI-LIST [TYPE]
// Shows a window titled "drag-source"; the first press in it starts a copy drag offering
// URI-LIST as TYPE (text/uri-list when not given). Prints "ready" once the window is shown,
// "dragging" once the drag has started, "target TYPE" (or "target none") for each answer of
// the window under the pointer, "accepted" once it takes a copy (a release then drops), then
// "finished" (exit 0) when the target took the drop, or "cancelled" (exit 1).
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GreyBuffer.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr int WIDTH = 200;
constexpr int HEIGHT = 200;
constexpr uint32_t PRESSED = 1;
constexpr const char* URI_LIST = "text/uri-list";

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_data_device_manager* manager = nullptr;
    wl_data_device* device = nullptr;
    wl_data_source* source = nullptr;
    wl_data_offer* offer = nullptr; // of the drag, while it is over this window
    wl_pointer* pointer = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    std::string uris;
    const char* type = URI_LIST;
    bool configured = false, dragging = false, done = false;
    int status = 1;
};

void Say(const char* line) {
    printf("%s\n", line);
    fflush(stdout);
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    Client& c = *static_cast<Client*>(data);
    auto bind = [&](const wl_interface& iface, uint32_t version) {
        return wl_registry_bind(registry, name, &iface, version);
    };
    if (!strcmp(interface, wl_compositor_interface.name))
        c.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 1));
    else if (!strcmp(interface, wl_shm_interface.name))
        c.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    else if (!strcmp(interface, wl_seat_interface.name) && !c.seat)
        c.seat = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
    else if (!strcmp(interface, xdg_wm_base_interface.name))
        c.shell = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
    else if (!strcmp(interface, wl_data_device_manager_interface.name))
        c.manager = static_cast<wl_data_device_manager*>(bind(wl_data_device_manager_interface, 3));
}
const wl_registry_listener registryListener = {Global, [](void*, wl_registry*, uint32_t) {}};

const xdg_wm_base_listener shellListener = {
    [](void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }};

const xdg_surface_listener xdgSurfaceListener = {
    [](void* data, xdg_surface* xdgSurface, uint32_t serial) {
        Client& c = *static_cast<Client*>(data);
        xdg_surface_ack_configure(xdgSurface, serial);
        wl_surface_attach(c.surface, c.buffer, 0, 0);
        wl_surface_damage(c.surface, 0, 0, WIDTH, HEIGHT);
        wl_surface_commit(c.surface);
        c.configured = true;
    }};

void Send(void* data, wl_data_source*, const char*, int32_t fd) {
    const std::string& uris = static_cast<Client*>(data)->uris;
    size_t done = 0;
    while (done < uris.size()) {
        ssize_t written = write(fd, uris.data() + done, uris.size() - done);
        if (written <= 0)
            break;
        done += size_t(written);
    }
    close(fd);
}
void End(void* data, int status, const char* line) {
    Client& c = *static_cast<Client*>(data);
    if (c.done) // the compositor may cancel the source it has just finished with
        return;
    c.status = status;
    c.done = true;
    Say(line);
}
const wl_data_source_listener sourceListener = {
    [](void*, wl_data_source*, const char* type) {
        printf("target %s\n", type ? type : "none");
        fflush(stdout);
    },
    Send,
    [](void* data, wl_data_source*) { End(data, 1, "cancelled"); },
    [](void*, wl_data_source*) {},
    [](void* data, wl_data_source*) { End(data, 0, "finished"); },
    [](void*, wl_data_source*, uint32_t action) {
        if (action == WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY)
            Say("accepted");
    },
};

void Button(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
    Client& c = *static_cast<Client*>(data);
    if (state != PRESSED || c.dragging)
        return;
    c.source = wl_data_device_manager_create_data_source(c.manager);
    wl_data_source_add_listener(c.source, &sourceListener, &c);
    wl_data_source_offer(c.source, c.type);
    wl_data_source_set_actions(c.source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    wl_data_device_start_drag(c.device, c.source, c.surface, nullptr, serial);
    c.dragging = true;
    Say("dragging");
}
// The seat is bound at version 1, so only the first version's events come.
wl_pointer_listener PointerListener() {
    wl_pointer_listener listener = {};
    listener.enter = [](void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {};
    listener.leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {};
    listener.motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {};
    listener.button = Button;
    listener.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
    return listener;
}
const wl_pointer_listener pointerListener = PointerListener();

// The drag passes over this window too, and the compositor offers it the data: not wanted,
// but kept until the drag leaves (a target that drops its offer early ends the drag).
void Forget(Client& c) {
    if (c.offer)
        wl_data_offer_destroy(c.offer);
    c.offer = nullptr;
}
const wl_data_device_listener deviceListener = {
    [](void* data, wl_data_device*, wl_data_offer* offer) {
        Client& c = *static_cast<Client*>(data);
        Forget(c);
        c.offer = offer;
    },
    [](void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer*) {},
    [](void* data, wl_data_device*) { Forget(*static_cast<Client*>(data)); },
    [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_data_device*) {},
    [](void*, wl_data_device*, wl_data_offer*) {},
};

// Every object goes before the connection, so a leak checker sees none left.
void Destroy(Client& c, wl_registry* registry) {
    Forget(c);
    if (c.source)
        wl_data_source_destroy(c.source);
    if (c.toplevel)
        xdg_toplevel_destroy(c.toplevel);
    if (c.xdgSurface)
        xdg_surface_destroy(c.xdgSurface);
    if (c.surface)
        wl_surface_destroy(c.surface);
    if (c.buffer)
        wl_buffer_destroy(c.buffer);
    if (c.device)
        wl_data_device_destroy(c.device);
    if (c.pointer)
        wl_pointer_destroy(c.pointer);
    if (c.manager)
        wl_data_device_manager_destroy(c.manager);
    if (c.shell)
        xdg_wm_base_destroy(c.shell);
    if (c.seat)
        wl_seat_destroy(c.seat);
    if (c.shm)
        wl_shm_destroy(c.shm);
    if (c.compositor)
        wl_compositor_destroy(c.compositor);
    wl_registry_destroy(registry);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: drag-source URI-LIST [TYPE]\n");
        return 2;
    }
    Client c;
    c.uris = argv[1];
    if (argc == 3)
        c.type = argv[2];
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        fprintf(stderr, "drag-source: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &c);
    wl_display_roundtrip(display);
    if (!c.compositor || !c.shm || !c.seat || !c.shell || !c.manager) {
        fprintf(stderr, "drag-source: the compositor lacks a global it needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(c.shell, &shellListener, &c);
    c.pointer = wl_seat_get_pointer(c.seat);
    wl_pointer_add_listener(c.pointer, &pointerListener, &c);
    c.device = wl_data_device_manager_get_data_device(c.manager, c.seat);
    wl_data_device_add_listener(c.device, &deviceListener, &c);
    c.buffer = GreyBuffer(c.shm, WIDTH, HEIGHT);
    if (!c.buffer) {
        fprintf(stderr, "drag-source: no buffer\n");
        return 1;
    }
    c.surface = wl_compositor_create_surface(c.compositor);
    c.xdgSurface = xdg_wm_base_get_xdg_surface(c.shell, c.surface);
    xdg_surface_add_listener(c.xdgSurface, &xdgSurfaceListener, &c);
    c.toplevel = xdg_surface_get_toplevel(c.xdgSurface);
    xdg_toplevel_set_title(c.toplevel, "drag-source");
    xdg_toplevel_set_app_id(c.toplevel, "drag-source");
    wl_surface_commit(c.surface);
    while (!c.configured && wl_display_dispatch(display) >= 0) {
    }
    wl_display_roundtrip(display);
    Say("ready");
    while (!c.done && wl_display_dispatch(display) >= 0) {
    }
    Destroy(c, registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return c.status;
}
