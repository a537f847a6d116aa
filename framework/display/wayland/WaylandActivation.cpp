#include "display/wayland/WaylandActivation.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "display/wayland/WaylandConnection.h"
#include "xdg-activation-v1-client-protocol.h"

namespace os::wayland {

namespace {

// Filled in by the token's one event, on the asking thread.
struct TokenAnswer {
    std::optional<std::string> token;
};

const xdg_activation_token_v1_listener tokenListener = {
    [](void* data, xdg_activation_token_v1*, const char* token) {
        static_cast<TokenAnswer*>(data)->token = token ? token : "";
    }};

// Reads the connection until `answer` has its token or the time is up. The backend's event
// thread reads the same descriptor: the prepare/read protocol lets both read, and hands each
// queue the events that belong to it.
void AwaitToken(wl_display* display, wl_event_queue* queue, const TokenAnswer& answer,
                std::chrono::steady_clock::time_point deadline) {
    while (!answer.token) {
        while (wl_display_prepare_read_queue(display, queue) != 0) {
            if (wl_display_dispatch_queue_pending(display, queue) < 0)
                return;
            if (answer.token)
                return;
        }
        wl_display_flush(display);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        int ready = left.count() > 0 ? poll(&readable, 1, int(left.count())) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR)
                continue;
            return;
        }
        if (wl_display_read_events(display) < 0 ||
            wl_display_dispatch_queue_pending(display, queue) < 0)
            return;
    }
}

} // namespace

std::optional<std::string> RequestActivationToken(const WaylandConnection& connection,
                                                  uint32_t serial, wl_surface* surface,
                                                  const std::string& appId,
                                                  std::chrono::steady_clock::time_point deadline) {
    xdg_activation_v1* activation = connection.GetActivation();
    if (!activation || connection.HasError())
        return std::nullopt;
    wl_display* display = connection.GetDisplay();
    wl_event_queue* queue = wl_display_create_queue(display);
    // The token object is made on the private queue through a wrapper, so its event never
    // reaches the backend's thread.
    auto* wrapper = static_cast<xdg_activation_v1*>(wl_proxy_create_wrapper(activation));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(wrapper);
    wl_proxy_wrapper_destroy(wrapper);

    TokenAnswer answer;
    xdg_activation_token_v1_add_listener(token, &tokenListener, &answer);
    if (serial != 0 && connection.GetSeat())
        xdg_activation_token_v1_set_serial(token, serial, connection.GetSeat());
    if (surface)
        xdg_activation_token_v1_set_surface(token, surface);
    if (!appId.empty())
        xdg_activation_token_v1_set_app_id(token, appId.c_str());
    xdg_activation_token_v1_commit(token);
    AwaitToken(display, queue, answer, deadline);
    xdg_activation_token_v1_destroy(token);
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
    if (answer.token && answer.token->empty())
        return std::nullopt;
    return answer.token;
}

void ActivateWithToken(const WaylandConnection& connection, const std::string& token,
                       wl_surface* surface) {
    xdg_activation_v1* activation = connection.GetActivation();
    if (!activation || !surface || token.empty() || connection.HasError())
        return;
    xdg_activation_v1_activate(activation, token.c_str(), surface);
    wl_display_flush(connection.GetDisplay());
}

WaylandActivationLaunch::WaylandActivationLaunch(const std::string& token) {
    // XWayland programs know only the X11 name; the compositor takes the same token there.
    environment.push_back(String("XDG_ACTIVATION_TOKEN=") + token.c_str());
    environment.push_back(String("DESKTOP_STARTUP_ID=") + token.c_str());
}

} // namespace os::wayland
