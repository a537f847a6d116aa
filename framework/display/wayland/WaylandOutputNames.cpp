// WaylandConnection: the outputs' names from xdg-output, for compositors whose wl_output is
// older than version 4 (which names them itself).
#include <algorithm>

#include "display/wayland/WaylandConnection.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace os::wayland {

namespace {

// Version 2 added the name.
constexpr uint32_t XDG_OUTPUT_MANAGER_VERSION = 2;

// Events with nothing to do here still need a handler: libwayland aborts when an event arrives for
// a null listener slot.
void XdgPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void XdgSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void XdgDone(void*, zxdg_output_v1*) {}
// `data` is the Output that AskXdgOutputName registered with the listener; its owner stores the
// name under the lock.
void XdgName(void* data, zxdg_output_v1*, const char* name) {
    auto* output = static_cast<Output*>(data);
    output->owner->NoteXdgOutputName(output, name);
}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener xdgOutputListener = {XdgPosition, XdgSize, XdgDone, XdgName,
                                                   XdgDescription};

} // namespace

// Binds the lower of the two versions: an offer of 3 gives 2, an offer of 1 stays 1, and
// AskXdgOutputName then asks for nothing.
void WaylandConnection::BindXdgOutputManager(uint32_t name, uint32_t version) {
    xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                         std::min(version, XDG_OUTPUT_MANAGER_VERSION)));
    // Outputs announced before the manager are asked now; later ones as they are bound.
    for (auto& output : outputs)
        AskXdgOutputName(*output);
}

// Asks once per output: a set xdgOutput ends the call. Otherwise the manager must be bound
// already, as its version is read.
void WaylandConnection::AskXdgOutputName(Output& output) {
    if (output.xdgOutput || zxdg_output_manager_v1_get_version(xdgOutputManager) < 2)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager, output.output);
    // The listener keeps this address, so the Output must not move or go while its xdgOutput
    // lives.
    zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

void WaylandConnection::NoteXdgOutputName(Output* output, const char* name) {
    std::lock_guard guard(outputLock);
    output->xdgName = name ? name : "";
}

void WaylandConnection::DestroyXdgOutputs() {
    for (auto& output : outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        // Cleared so that a repeated call destroys nothing twice.
        output->xdgOutput = nullptr;
    }
    if (xdgOutputManager)
        zxdg_output_manager_v1_destroy(xdgOutputManager);
    xdgOutputManager = nullptr;
}

} // namespace os::wayland
