// os::wayland::WaylandConnection: the connection to a compositor and the globals the display
// uses, bound once at start-up with two round trips (globals, then the outputs' details).
//
// Threading: built and destroyed on one thread; afterwards the proxies are used by every
// thread (libwayland locks its own queues) and the output details only read.
#pragma once

#include <wayland-client.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "display/Backend.h"

struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct zxdg_output_manager_v1;
struct xdg_activation_v1;
struct zxdg_output_v1;

namespace os::wayland {

class WaylandConnection;

struct Output {
    WaylandConnection* owner = nullptr;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr; // when the compositor offers xdg-output
    uint32_t name = 0;                   // the registry's name of the global
    IPoint mode;                         // current mode, in pixels
    int scale = 1;                       // wl_output.scale: at 1.5 the compositor says 2
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    IPoint xdgLogicalSize; // xdg-output's logical size; (0, 0) while unknown
    // The mode turned as the output shows it, in pixels.
    IPoint PixelSize() const;
    // In surface coordinates. Only xdg-output tells it at a fractional scale (853 x 533 for
    // 1280 x 800 at 1.5); without it the mode over the integer scale has to do.
    IPoint LogicalSize() const;
    // The scale it shows surfaces at in 120ths: its pixels over its logical size where
    // xdg-output tells the latter (180 at 1.5, where wl_output.scale says 2), else the
    // integer scale.
    int FractionalScale() const;
    // Guarded by the connection's output lock: they change on the event thread.
    std::string outputName; // wl_output.name (version 4), e.g. "HEADLESS-2"; empty before
    std::string xdgName;    // the same from xdg-output, for compositors of older wl_outputs
    bool gone = false;      // the compositor took the output away
    const std::string& GetName() const { return outputName.empty() ? xdgName : outputName; }
};

class WaylandConnection {
public:
    // Connects to `socketName` (null: $WAYLAND_DISPLAY). Throws std::runtime_error when no
    // compositor answers or one of the core globals is missing; a missing layer shell is not
    // an error here (HasLayerShell()).
    explicit WaylandConnection(const char* socketName = nullptr);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* GetDisplay() const { return display; }
    const std::string& GetSocketName() const { return socketName; }
    wl_compositor* GetCompositor() const { return compositor; }
    wl_shm* GetShm() const { return shm; }
    xdg_wm_base* GetWmBase() const { return wmBase; }
    zwlr_layer_shell_v1* GetLayerShell() const { return layerShell; }
    wl_seat* GetSeat() const { return seat; }
    uint32_t GetSeatVersion() const { return seatVersion; }
    wl_data_device_manager* GetDataDeviceManager() const { return dataDeviceManager; }
    wp_viewporter* GetViewporter() const { return viewporter; }
    wp_fractional_scale_manager_v1* GetFractionalScale() const { return fractionalScale; }
    // Whether surfaces can be drawn at a fractional scale: a viewport shows the buffer at the
    // surface's size, and the compositor says which scale (fractional-scale-v1) or its
    // outputs' logical sizes tell it (xdg-output).
    bool HasFractionalScale() const { return viewporter && (fractionalScale || xdgOutputManager); }
    bool HasLayerShell() const { return layerShell != nullptr; }
    // Activation tokens for the programs a click starts; null when the compositor has none.
    xdg_activation_v1* GetActivation() const { return activation; }

    // The first output announced, whose size is the screen's; null when there is none.
    const Output* GetPrimaryOutput() const;
    const Output* FindOutput(const wl_output* output) const;
    // The wl_output of the output the compositor names `name` (still there); null when
    // `name` is empty or no such output is there.
    wl_output* FindOutputNamed(const std::string& name) const;
    // The outputs still there, by name, as monitors: each at its own origin (Wayland does
    // not tell where outputs lie), the first one primary.
    std::vector<DisplayMonitor> ListMonitors() const;
    // Output events (public for the listener table only).
    void NoteOutputName(Output* output, const char* name);
    void NoteXdgOutputName(Output* output, const char* name);

    // The seat's latest capabilities (WL_SEAT_CAPABILITY_* bits). The compositor announces
    // them once right after the bind, inside the constructor's round trips, so they are
    // kept here for the input built later.
    uint32_t GetSeatCapabilities() const { return seatCapabilities; }
    // Called on the event thread when the seat announces its capabilities.
    void SetSeatChanged(std::function<void(uint32_t)> handler) { seatChanged = std::move(handler); }
    void NoteSeatCapabilities(uint32_t capabilities) {
        seatCapabilities = capabilities;
        if (seatChanged)
            seatChanged(capabilities);
    }

    // Called on the event thread when an output announced a changed mode or scale.
    void SetOutputsChanged(std::function<void()> handler) { outputsChanged = std::move(handler); }
    void NoteOutputChanged() {
        if (outputsChanged)
            outputsChanged();
    }

    // Whether the connection has failed, and why in words.
    bool HasError() const;
    std::string DescribeError() const;

    // Registry listeners (public for the listener table only).
    static void HandleGlobal(void* data, wl_registry* registry, uint32_t name,
                             const char* interface, uint32_t version);
    static void HandleGlobalRemove(void* data, wl_registry* registry, uint32_t name);

private:
    void BindOutput(uint32_t name, uint32_t version);
    // xdg-output: the logical size (at fractional scales) and, where wl_output has none, the name.
    void WatchLogicalSize(Output& output);
    void Disconnect();

    wl_display* display = nullptr;
    std::string socketName;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seatVersion = 0;
    uint32_t seatCapabilities = 0;
    std::function<void(uint32_t)> seatChanged;
    wl_data_device_manager* dataDeviceManager = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    xdg_activation_v1* activation = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    mutable std::mutex outputLock; // the outputs' names and whether they are gone
    std::function<void()> outputsChanged;
};

} // namespace os::wayland
