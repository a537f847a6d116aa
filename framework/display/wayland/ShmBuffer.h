// os::wayland::ShmBuffer: one wl_shm buffer of XRGB8888 pixels in a memfd, mapped into the
// process, and whether the compositor still reads it.
//
// Threading: owned by one surface; used with the display's lock held. The release event
// arrives on the event thread, which holds that lock too while it handles it.
#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "core/Geometry.h"
#include "display/wayland/WaylandGeometry.h"

namespace os::wayland {

class ShmBuffer {
public:
    // Throws std::runtime_error when the memory cannot be had. `listener` hears the release
    // (on the event thread) with `data`; it must find the buffer by its wl_buffer, since the
    // object may be gone by the time a release in flight is handled.
    ShmBuffer(wl_shm* shm, const IPoint& size, const wl_buffer_listener* listener, void* data);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Get() const { return buffer; }
    uint8_t* GetPixels() const { return pixels; }
    int GetStride() const { return stride; }
    const IPoint& GetSize() const { return size; }

    bool busy = false; // attached and committed, not released yet
    // The pixels that changed since this buffer was last filled: it gets them at its next use.
    PixelBox missing;

private:
    IPoint size;
    int stride = 0;
    size_t bytes = 0;
    uint8_t* pixels = nullptr;
    wl_buffer* buffer = nullptr;
};

// 32-bit pixels in rows of `stride` bytes.
struct SourcePixels {
    const uint8_t* data;
    int stride;
    IPoint size;
};
struct TargetPixels {
    uint8_t* data;
    int stride;
    IPoint size;
};

// Fills `box` (target pixels, clipped to the target) from a `factor` times smaller source,
// each target pixel from the nearest source pixel; from a larger one (`factor` below 1, an
// image drawn for an output of a higher scale), each the mean of those it covers.
void CopyScaled(const SourcePixels& source, double factor, const TargetPixels& target,
                const PixelBox& box);

} // namespace os::wayland
