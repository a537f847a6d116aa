/*
 * Makes pixel memory shared with the compositor and copies a drawn image into such memory at
 * another scale. The constructor creates a sealed memfd, maps it and wraps it in a wl_buffer,
 * whose release goes to the caller's listener. CopyScaled then writes the target rows, repeating
 * the nearest source pixels or, for a factor below 1, averaging blocks of them through CopyShrunk.
 * The copying functions know nothing of the buffer: they see only pointers, strides and sizes.
 */
#include "display/wayland/ShmBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace os::wayland {

namespace {

constexpr int BYTES_PER_PIXEL = 4;

// The caller owns the returned descriptor; on failure it throws and leaves none open.
// MFD_ALLOW_SEALING is what lets the seals be added further down.
int MakeMemory(size_t bytes) {
    int fd = memfd_create("dawnrun-shm", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "memfd_create");
    int result;
    while ((result = ftruncate(fd, off_t(bytes))) < 0 && errno == EINTR) {
    }
    if (result < 0) {
        // Saved first, because close() may overwrite errno.
        int error = errno;
        close(fd);
        throw std::system_error(error, std::generic_category(), "ftruncate of a pixel buffer");
    }
    // The compositor maps the memory too: it must never shrink under it.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    return fd;
}

// The mean of the source pixels in columns [x0, x1) of rows [y0, y1), channel by channel.
uint32_t MeanPixel(const SourcePixels& source, int x0, int x1, int y0, int y1) {
    uint64_t sums[BYTES_PER_PIXEL] = {};
    for (int y = y0; y < y1; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(source.data + size_t(y) * size_t(source.stride));
        for (int x = x0; x < x1; ++x) {
            for (int channel = 0; channel < BYTES_PER_PIXEL; ++channel)
                sums[channel] += (row[x] >> (8 * channel)) & 0xff;
        }
    }
    // The ranges must not be empty, or this count is a zero divisor; Covered yields at least one
    // pixel. Adding half the count rounds to nearest: a sum of 3 over 2 pixels gives (3 + 1) / 2 =
    // 2.
    uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
    uint32_t mean = 0;
    for (int channel = 0; channel < BYTES_PER_PIXEL; ++channel)
        mean |= uint32_t((sums[channel] + count / 2) / count) << (8 * channel);
    return mean;
}

// The source pixels [first, end) that target pixel `at` covers when shrunk by `factor`.
void Covered(int at, double factor, int sourceSize, int* first, int* end) {
    *first = std::min(sourceSize - 1, int(at / factor));
    *end = std::clamp(int(std::ceil((at + 1) / factor)), *first + 1, sourceSize);
}

// Smaller: each target pixel the mean of the source pixels it covers, so that thin lines
// stay visible instead of falling between the pixels taken.
void CopyShrunk(const SourcePixels& source, double factor, const TargetPixels& target, int left,
                int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(target.data + size_t(y) * size_t(target.stride));
        int y0, y1;
        // At factor 0.75 target row 0 covers source rows [0, 2) and row 1 covers [1, 3), so
        // neighbours can share a source row.
        Covered(y, factor, source.size.y, &y0, &y1);
        for (int x = left; x < right; ++x) {
            int x0, x1;
            Covered(x, factor, source.size.x, &x0, &x1);
            out[x] = MeanPixel(source, x0, x1, y0, y1);
        }
    }
}

} // namespace

ShmBuffer::ShmBuffer(wl_shm* shm, const IPoint& size, const wl_buffer_listener* listener,
                     void* data)
    : size(size) {
    if (size.x <= 0 || size.y <= 0)
        throw std::runtime_error("a pixel buffer needs a size");
    stride = size.x * BYTES_PER_PIXEL;
    bytes = size_t(stride) * size_t(size.y);
    int fd = MakeMemory(bytes);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        int error = errno;
        close(fd);
        throw std::system_error(error, std::generic_category(), "mmap of a pixel buffer");
    }
    pixels = static_cast<uint8_t*>(mapped);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    buffer = wl_shm_pool_create_buffer(pool, 0, size.x, size.y, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory; neither the pool nor the descriptor is needed now.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer, listener, data);
    // Nothing has been drawn into the new memory, so all of it counts as missing and the first use
    // fills it whole.
    missing = {0, 0, size.x, size.y};
}

// Does not wait for a release. Unmapping ends only this process's view; a mapping the compositor
// holds is its own.
ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer);
    munmap(pixels, bytes);
}

void CopyScaled(const SourcePixels& source, double factor, const TargetPixels& target,
                const PixelBox& box) {
    // A box at x = -5, 20 wide, on a target 10 wide leaves columns [0, 10).
    int left = std::max(0, box.x), top = std::max(0, box.y);
    int right = std::min(target.size.x, box.x + box.width);
    int bottom = std::min(target.size.y, box.y + box.height);
    if (left >= right || top >= bottom || source.size.x <= 0 || source.size.y <= 0 || factor <= 0)
        return;
    if (factor < 1.0) {
        CopyShrunk(source, factor, target, left, top, right, bottom);
        return;
    }
    for (int y = top; y < bottom; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(target.data + size_t(y) * size_t(target.stride));
        // At factor 1.5 target rows 0 to 5 take source rows 0, 0, 1, 2, 2, 3. The limit repeats
        // the last row when the target reaches past the scaled source.
        int sourceY = std::min(source.size.y - 1, int(y / factor));
        const auto* in = reinterpret_cast<const uint32_t*>(source.data +
                                                           size_t(sourceY) * size_t(source.stride));
        // A plain copy is possible only while the source is wide enough; otherwise the loop below
        // repeats its last column.
        if (factor == 1.0 && right <= source.size.x) {
            memcpy(out + left, in + left, size_t(right - left) * BYTES_PER_PIXEL);
            continue;
        }
        for (int x = left; x < right; ++x)
            out[x] = in[std::min(source.size.x - 1, int(x / factor))];
    }
}

} // namespace os::wayland
