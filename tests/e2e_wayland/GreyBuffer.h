// A grey shared-memory buffer for the test clients' windows: a toplevel is shown, and
// listed, once a buffer is attached to it.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>

inline wl_buffer* GreyBuffer(wl_shm* shm, int width, int height) {
    constexpr int BYTES_PER_PIXEL = 4;
    constexpr unsigned char GREY = 0x80;
    const int stride = width * BYTES_PER_PIXEL, size = stride * height;
    int fd = memfd_create("test-client-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0)
        return nullptr;
    void* pixels = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    memset(pixels, GREY, size_t(size));
    munmap(pixels, size_t(size));
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}
