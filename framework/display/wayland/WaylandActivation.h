// Activation tokens (xdg-activation-v1): what lets a program started from a click take the
// focus on a compositor that gives it only to windows the user asked for. The token is made
// from the click's serial and the surface clicked; the program gets it as
// XDG_ACTIVATION_TOKEN and, for XWayland programs, as DESKTOP_STARTUP_ID, and hands it back
// when its window shows.
//
// Threading: any thread. The token's answer is read on a queue of its own, so the caller
// waits for it (up to a deadline) beside the backend's event thread, never on it.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "display/Backend.h"

namespace os::wayland {

class WaylandConnection;

// Asks the compositor for a token. Empty fields are left out of the request. nullopt when
// the compositor has no activation or no answer came by `deadline`.
std::optional<std::string> RequestActivationToken(const WaylandConnection& connection,
                                                  uint32_t serial, wl_surface* surface,
                                                  const std::string& appId,
                                                  std::chrono::steady_clock::time_point deadline);

// Hands this process's own token back for `surface`, which then takes the focus.
void ActivateWithToken(const WaylandConnection& connection, const std::string& token,
                       wl_surface* surface);

// A launch's feedback on Wayland: the token in the program's environment. The compositor
// follows the launch itself, so there is nothing to end.
class WaylandActivationLaunch : public LaunchFeedback {
public:
    explicit WaylandActivationLaunch(const std::string& token);
    void End() override {}
};

} // namespace os::wayland
