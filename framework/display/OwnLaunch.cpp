/*
 * Moves the launch identifiers out of the environment into an OwnLaunch, so that child processes
 * started later do not inherit them.
 */
#include <cstdlib>

#include "display/Backend.h"

namespace os {

namespace {

String Take(const char* name) {
    const char* value = getenv(name);
    // Copied before unsetenv, which can invalidate getenv's pointer.
    String taken(value ? value : "");
    unsetenv(name);
    return taken;
}

} // namespace

OwnLaunch TakeOwnLaunch() {
    OwnLaunch launch;
    launch.startupId = Take("DESKTOP_STARTUP_ID");
    launch.activationToken = Take("XDG_ACTIVATION_TOKEN");
    return launch;
}

} // namespace os
