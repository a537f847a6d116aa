/*
 * Connects to a Wayland compositor, binds the global interfaces it announces and keeps track of
 * its outputs. The constructor listens to the registry and makes two round trips: HandleGlobal
 * binds what is announced during them, and the output listeners fill in each Output through the
 * pointer given as their data. Later events take the same path, so outputs can come and go while
 * the connection lives. `outputLock` guards the list of outputs and their names against lookups
 * made meanwhile. Disconnect destroys the proxies before the display they belong to.
 */
#include "display/wayland/WaylandConnection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/Translation.h"
#include "display/wayland/WaylandGeometry.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace os::wayland {

namespace {

// The newest version of each interface this code knows; a compositor may offer older ones.
constexpr uint32_t COMPOSITOR_VERSION = 4; // damage_buffer
// Before raising any of these versions, extend the matching listener table: libwayland calls a
// slot for each event of the bound version and aborts the process when that slot is null.
constexpr uint32_t SHM_VERSION = 1;
constexpr uint32_t WM_BASE_VERSION = 2;
constexpr uint32_t LAYER_SHELL_VERSION = 4;
constexpr uint32_t SEAT_VERSION = 7;   // axis_discrete, not yet axis_value120
constexpr uint32_t OUTPUT_VERSION = 4; // scale and done; name, to choose the strip's
constexpr uint32_t DATA_DEVICE_MANAGER_VERSION = 3;
constexpr uint32_t VIEWPORTER_VERSION = 1;
constexpr uint32_t FRACTIONAL_SCALE_VERSION = 1;
constexpr uint32_t ACTIVATION_VERSION = 1;
constexpr uint32_t XDG_OUTPUT_MANAGER_VERSION = 3; // no done of its own: wl_output's counts

template <typename Proxy>
Proxy* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t offered,
            uint32_t known) {
    // Asking for more than the compositor offers is a protocol error, which ends the connection.
    // With 7 known, an offer of 9 binds 7 and an offer of 5 binds 5.
    return static_cast<Proxy*>(
        wl_registry_bind(registry, name, &interface, std::min(offered, known)));
}

// A client that leaves pings unanswered may be treated as hung, so the thread dispatching these
// events must not block for long.
void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wmBaseListener = {WmBasePing};

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<WaylandConnection*>(data)->NoteSeatCapabilities(capabilities);
}
// The seat's name is not used, but its slot must be filled, as the event comes from version 2 on.
const wl_seat_listener seatListener = {SeatCapabilities, [](void*, wl_seat*, const char*) {}};

// Of the geometry only the transform is kept; PixelSize() needs it to turn the mode's width and
// height.
void OutputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}

// A compositor may list modes that are not in use; only the current one counts. The size is in
// hardware pixels, before the transform.
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output*>(data)->mode = {width, height};
}

// Ends a batch of changes: geometry, mode and scale have been stored by now, so the owner hears of
// them together instead of seeing half of a change.
void OutputDone(void* data, wl_output*) {
    static_cast<Output*>(data)->owner->NoteOutputChanged();
}

// Kept at 1 or more, since LogicalSize() divides by it.
void OutputScale(void* data, wl_output*, int32_t factor) {
    static_cast<Output*>(data)->scale = std::max(1, factor);
}

void OutputName(void* data, wl_output*, const char* name) {
    auto* output = static_cast<Output*>(data);
    output->owner->NoteOutputName(output, name);
}

void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener = {OutputGeometry, OutputMode, OutputDone,
                                           OutputScale,    OutputName, OutputDescription};

// The size in the compositor's own coordinates, with any fractional scale already applied. While
// none has come, LogicalSize() and FractionalScale() fall back on the integer scale.
void XdgOutputLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    static_cast<Output*>(data)->xdgLogicalSize = {width, height};
}

void XdgOutputDone(void* data, zxdg_output_v1*) {
    // Only versions before 3 send it; from 3 on wl_output.done ends the changes.
    static_cast<Output*>(data)->owner->NoteOutputChanged();
}

// From version 2: the output's name, for compositors whose wl_output is older than version 4
// (which names it itself).
void XdgOutputName(void* data, zxdg_output_v1*, const char* name) {
    auto* output = static_cast<Output*>(data);
    output->owner->NoteXdgOutputName(output, name);
}

void XdgOutputIgnored(void*, zxdg_output_v1*, const char*) {}

// The slots follow the protocol's event order: position, size, done, name, description. Position
// and description are dropped.
const zxdg_output_v1_listener xdgOutputListener = {[](void*, zxdg_output_v1*, int32_t, int32_t) {},
                                                   XdgOutputLogicalSize, XdgOutputDone,
                                                   XdgOutputName, XdgOutputIgnored};

const wl_registry_listener registryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        WaylandConnection::HandleGlobal(data, registry, name, interface, version);
    },
    [](void* data, wl_registry* registry, uint32_t name) {
        WaylandConnection::HandleGlobalRemove(data, registry, name);
    }};

} // namespace

// The odd transform values are the quarter turns, so the lowest bit tells them apart: a 1920x1080
// mode with transform 1 gives 1080x1920, with transform 2 it stays 1920x1080.
IPoint Output::PixelSize() const {
    bool sideways = transform & 1; // the 90 and 270 degree transforms, flipped or not
    return sideways ? IPoint{mode.y, mode.x} : mode;
}

IPoint Output::LogicalSize() const {
    if (xdgLogicalSize.x > 0 && xdgLogicalSize.y > 0)
        return xdgLogicalSize;
    // Without xdg-output only the integer scale is known: 3840x2160 at scale 2 gives 1920x1080.
    IPoint pixels = PixelSize();
    return {pixels.x / std::max(1, scale), pixels.y / std::max(1, scale)};
}

// The scale as a multiple of 1 / FRACTIONAL_SCALE_DENOMINATOR, worked out from the widths alone:
// 2880 pixels over 1920 logical ones give 1.5 times the denominator, rounded to the nearest
// integer.
int Output::FractionalScale() const {
    IPoint pixels = PixelSize();
    // Also keeps the division below from meeting a zero width.
    if (xdgLogicalSize.x <= 0 || pixels.x <= 0)
        return std::max(1, scale) * FRACTIONAL_SCALE_DENOMINATOR;
    return int(std::lround(double(pixels.x) * FRACTIONAL_SCALE_DENOMINATOR / xdgLogicalSize.x));
}

// Throws when the connection fails, the compositor does not answer or a required global is absent.
// The destructor does not run for a constructor that throws, so each failure after connecting
// calls Disconnect() itself.
WaylandConnection::WaylandConnection(const char* name) {
    const char* env = name ? name : getenv("WAYLAND_DISPLAY");
    socketName = env && *env ? env : "wayland-0";
    // Gets `name` as it came: for null libwayland looks up the environment itself. `socketName`
    // serves the message below.
    display = wl_display_connect(name);
    if (!display)
        throw std::runtime_error(TrFormat("cannot connect to the Wayland compositor at \"%s\": %s",
                                          socketName.c_str(), strerror(errno)));
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    // The first round trip announces the globals, the second the outputs' modes and scales
    // (and their logical sizes: outputs announced before xdg-output are watched here).
    bool answered = wl_display_roundtrip(display) >= 0;
    for (auto& output : outputs)
        WatchLogicalSize(*output);
    if (!answered || wl_display_roundtrip(display) < 0) {
        // Read before Disconnect(), which frees the display that holds the error.
        std::string why = DescribeError();
        Disconnect();
        throw std::runtime_error("the Wayland compositor did not answer: " + why);
    }
    // Only these three are required. The other globals stay null when not offered, so their users
    // must check for that.
    const char* missing = !compositor ? "wl_compositor"
                          : !shm      ? "wl_shm"
                          : !wmBase   ? "xdg_wm_base"
                                      : nullptr;
    if (missing) {
        Disconnect();
        throw std::runtime_error(std::string("the Wayland compositor offers no ") + missing);
    }
}

WaylandConnection::~WaylandConnection() {
    Disconnect();
}

// Does nothing once `display` is null, so a second call is harmless. Objects made from these
// globals must be gone before it runs; destroying xdg_wm_base while its xdg_surfaces live, for
// one, is a protocol error.
void WaylandConnection::Disconnect() {
    if (!display)
        return;
    // The xdg_output goes before the wl_output it describes, and the Output objects last, since
    // both proxies carry a pointer to them as listener data.
    for (auto& output : outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    outputs.clear();
    if (xdgOutputManager)
        zxdg_output_manager_v1_destroy(xdgOutputManager);
    if (fractionalScale)
        wp_fractional_scale_manager_v1_destroy(fractionalScale);
    if (activation)
        xdg_activation_v1_destroy(activation);
    if (viewporter)
        wp_viewporter_destroy(viewporter);
    if (dataDeviceManager)
        wl_data_device_manager_destroy(dataDeviceManager);
    if (seat)
        wl_seat_destroy(seat);
    if (layerShell)
        zwlr_layer_shell_v1_destroy(layerShell);
    if (wmBase)
        xdg_wm_base_destroy(wmBase);
    if (shm)
        wl_shm_destroy(shm);
    if (compositor)
        wl_compositor_destroy(compositor);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    display = nullptr;
}

// Runs for each global, at the start and whenever one appears later. Apart from outputs the first
// of a kind wins: a second seat, say, matches no branch and is ignored, as are unknown interfaces.
void WaylandConnection::HandleGlobal(void* data, wl_registry* registry, uint32_t name,
                                     const char* interface, uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    std::string_view is = interface;
    if (is == wl_compositor_interface.name && !self->compositor) {
        self->compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, version,
                                               COMPOSITOR_VERSION);
    } else if (is == wl_shm_interface.name && !self->shm) {
        self->shm = Bind<wl_shm>(registry, name, wl_shm_interface, version, SHM_VERSION);
    } else if (is == xdg_wm_base_interface.name && !self->wmBase) {
        self->wmBase =
            Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, WM_BASE_VERSION);
        xdg_wm_base_add_listener(self->wmBase, &wmBaseListener, nullptr);
    } else if (is == zwlr_layer_shell_v1_interface.name && !self->layerShell) {
        self->layerShell = Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface,
                                                     version, LAYER_SHELL_VERSION);
    } else if (is == wl_seat_interface.name && !self->seat) {
        // The version really in use, the lower of offered and known, as it decides which seat
        // requests and events exist.
        self->seatVersion = std::min(version, SEAT_VERSION);
        self->seat = Bind<wl_seat>(registry, name, wl_seat_interface, version, SEAT_VERSION);
        // At once: a seat that already has its devices says so only in the event after the
        // bind, and an event without a listener is lost.
        wl_seat_add_listener(self->seat, &seatListener, self);
    } else if (is == wl_data_device_manager_interface.name && !self->dataDeviceManager) {
        self->dataDeviceManager = Bind<wl_data_device_manager>(
            registry, name, wl_data_device_manager_interface, version, DATA_DEVICE_MANAGER_VERSION);
    } else if (is == wp_viewporter_interface.name && !self->viewporter) {
        self->viewporter = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, version,
                                               VIEWPORTER_VERSION);
    } else if (is == wp_fractional_scale_manager_v1_interface.name && !self->fractionalScale) {
        self->fractionalScale = Bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version,
            FRACTIONAL_SCALE_VERSION);
    } else if (is == xdg_activation_v1_interface.name && !self->activation) {
        self->activation = Bind<xdg_activation_v1>(registry, name, xdg_activation_v1_interface,
                                                   version, ACTIVATION_VERSION);
    } else if (is == zxdg_output_manager_v1_interface.name && !self->xdgOutputManager) {
        self->xdgOutputManager = Bind<zxdg_output_manager_v1>(
            registry, name, zxdg_output_manager_v1_interface, version, XDG_OUTPUT_MANAGER_VERSION);
    } else if (is == wl_output_interface.name) {
        // Outputs have no such check: each one announced is bound and added to the list.
        self->BindOutput(name, version);
    }
}

// The Output lives on the heap because its address becomes listener data: it must stay put when
// the vector grows or the unique_ptr moves into it.
void WaylandConnection::BindOutput(uint32_t name, uint32_t version) {
    auto output = std::make_unique<Output>();
    output->owner = this;
    output->name = name;
    output->output = Bind<wl_output>(registry, name, wl_output_interface, version, OUTPUT_VERSION);
    wl_output_add_listener(output->output, &outputListener, output.get());
    // Has no effect while the xdg-output manager is still unannounced; the constructor calls it
    // again for those outputs after its first round trip.
    WatchLogicalSize(*output);
    std::lock_guard guard(outputLock); // an output plugged in later joins while others look
    outputs.push_back(std::move(output));
}

void WaylandConnection::WatchLogicalSize(Output& output) {
    // Makes repeated calls harmless: an output gets one xdg_output, and none without a manager.
    if (!xdgOutputManager || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

void WaylandConnection::HandleGlobalRemove(void* data, wl_registry*, uint32_t name) {
    // An output that goes away keeps its proxy until the end: surfaces may still name it,
    // and its last known size is as good a screen size as any. It is only no longer chosen.
    auto* self = static_cast<WaylandConnection*>(data);
    std::lock_guard guard(self->outputLock);
    // `name` here is the registry's number for the global, not the output's text name. Removal of
    // another kind of global matches nothing.
    for (auto& output : self->outputs) {
        if (output->name == name)
            output->gone = true;
    }
}

// Takes the lock because FindOutputNamed() and ListMonitors() read the names under it, and a
// string must not change during a read.
void WaylandConnection::NoteOutputName(Output* output, const char* name) {
    std::lock_guard guard(outputLock);
    output->outputName = name ? name : "";
}

void WaylandConnection::NoteXdgOutputName(Output* output, const char* name) {
    std::lock_guard guard(outputLock);
    output->xdgName = name ? name : "";
}

// Returns null for an empty or unknown name, or when the output has gone. If two share a name, the
// one bound first wins. The proxy remains owned by the connection and is valid until Disconnect().
wl_output* WaylandConnection::FindOutputNamed(const std::string& name) const {
    if (name.empty())
        return nullptr;
    std::lock_guard guard(outputLock);
    for (const auto& output : outputs) {
        if (!output->gone && output->GetName() == name)
            return output->output;
    }
    return nullptr;
}

std::vector<DisplayMonitor> WaylandConnection::ListMonitors() const {
    std::vector<DisplayMonitor> monitors;
    std::lock_guard guard(outputLock);
    for (const auto& output : outputs) {
        if (output->gone)
            continue;
        IPoint size = output->LogicalSize();
        // Rect's edges are inclusive, so 1920x1080 becomes (0, 0, 1919, 1079), and a size not
        // known yet becomes a single pixel. Each rectangle starts at the origin: it tells the
        // size, not the place. The last field is true just for the first monitor listed.
        monitors.push_back(
            {output->GetName(),
             Rect(0, 0, float(std::max(size.x, 1) - 1), float(std::max(size.y, 1) - 1)),
             monitors.empty()});
    }
    return monitors;
}

// The output bound first, even if it has gone since, so this may differ from the first entry of
// ListMonitors(). Null when no output was ever announced.
const Output* WaylandConnection::GetPrimaryOutput() const {
    return outputs.empty() ? nullptr : outputs.front().get();
}

// Finds gone outputs too, as a surface may still refer to one. Null for a proxy that is not in the
// list.
const Output* WaylandConnection::FindOutput(const wl_output* output) const {
    for (const auto& candidate : outputs) {
        if (candidate->output == output)
            return candidate.get();
    }
    return nullptr;
}

// libwayland keeps the first fatal error for good, so once this is true the connection cannot be
// used again.
bool WaylandConnection::HasError() const {
    return wl_display_get_error(display) != 0;
}

std::string WaylandConnection::DescribeError() const {
    int error = wl_display_get_error(display);
    if (error == 0)
        return "no error";
    // Only for EPROTO does libwayland hold the details of a protocol error. The interface can be
    // null when the object is no longer known, hence the substitute text.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        return "protocol error " + std::to_string(code) + " on " +
               (interface ? interface->name : "an unknown object") + " " + std::to_string(id);
    }
    // Both mean that the other end of the socket went away, which is clearer to a reader than the
    // system's own wording.
    if (error == EPIPE || error == ECONNRESET)
        return "the compositor closed the connection";
    return strerror(error);
}

} // namespace os::wayland
