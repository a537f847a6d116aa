/*
 * Allocates pixel memory shared with the Wayland compositor, and copies scaled pixels between
 * plain arrays. A ShmBuffer sizes a memory file, maps it and wraps it in a wl_buffer, which it
 * destroys together with the mapping. CopyScaled does nearest-neighbour scaling inside one box of
 * its target and makes no Wayland calls.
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

int MakeMemory(size_t bytes) {
    int fd = memfd_create("dawnrun-shm", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "memfd_create");
    int result;
    while ((result = ftruncate(fd, off_t(bytes))) < 0 && errno == EINTR) {
    }
    if (result < 0) {
        // close() may overwrite errno, so the reason is saved first.
        int error = errno;
        close(fd);
        throw std::system_error(error, std::generic_category(), "ftruncate of a pixel buffer");
    }
    // The compositor maps the memory too: it must never shrink under it.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    return fd;
}

} // namespace

ShmBuffer::ShmBuffer(wl_shm* shm, const IPoint& size, const wl_buffer_listener* listener,
                     void* data)
    : size(size) {
    if (size.x <= 0 || size.y <= 0)
        throw std::runtime_error("a pixel buffer needs a size");
    // A size of 100 x 50 gives a stride of 400 and 20000 bytes.
    stride = size.x * BYTES_PER_PIXEL;
    bytes = size_t(stride) * size_t(size.y);
    int fd = MakeMemory(bytes);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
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
    missing = {0, 0, size.x, size.y};
}

ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer);
    munmap(pixels, bytes);
}

void CopyScaled(const SourcePixels& source, double factor, const TargetPixels& target,
                const PixelBox& box) {
    // The box is in target pixels; its parts outside the target are cut off, and an empty rest
    // returns early.
    int left = std::max(0, box.x), top = std::max(0, box.y);
    int right = std::min(target.size.x, box.x + box.width);
    int bottom = std::min(target.size.y, box.y + box.height);
    if (left >= right || top >= bottom || source.size.x <= 0 || source.size.y <= 0 || factor <= 0)
        return;
    for (int y = top; y < bottom; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(target.data + size_t(y) * size_t(target.stride));
        // At factor 1.5 target row 3 reads source row 2. The minimum guards the far edge: with 100
        // source rows, target row 150 would read row 100 and gets 99.
        int sourceY = std::min(source.size.y - 1, int(y / factor));
        const auto* in = reinterpret_cast<const uint32_t*>(source.data +
                                                           size_t(sourceY) * size_t(source.stride));
        // Unscaled rows are copied whole, unless the box reaches past the source width, where the
        // loop repeats the last column.
        if (factor == 1.0 && right <= source.size.x) {
            memcpy(out + left, in + left, size_t(right - left) * BYTES_PER_PIXEL);
            continue;
        }
        for (int x = left; x < right; ++x)
            out[x] = in[std::min(source.size.x - 1, int(x / factor))];
    }
}

} // namespace os::wayland
