#include "storage/ImageFile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace os {

namespace {

// Every loaded image of the process. The Dock and its plug-ins share it through the one
// framework library, so it lives here and not in any of them.
struct ImageRegistry {
    std::mutex lock;
    std::map<image_id, String> paths;
    image_id nextId = 1;
};

ImageRegistry& Registry() {
    static ImageRegistry registry;
    return registry;
}

} // namespace

image_id register_image(const String& path) {
    ImageRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    image_id id = registry.nextId++;
    registry.paths.emplace(id, path);
    return id;
}

void unregister_image(image_id id) {
    ImageRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    registry.paths.erase(id);
}

int open_image_file(image_id id) {
    String path;
    {
        ImageRegistry& registry = Registry();
        std::lock_guard guard(registry.lock);
        auto found = registry.paths.find(id);
        if (found == registry.paths.end()) {
            errno = EINVAL;
            return -1;
        }
        path = found->second;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

status_t get_directory_path(int fd, char* buffer, size_t size) {
    if (buffer == nullptr) {
        return -EINVAL;
    }
    if (::fcntl(fd, F_GETFD) < 0) {
        return -EBADF;
    }
    char link[32];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    // readlink neither terminates nor reports truncation, so read into room for one byte
    // more than any path and judge the length ourselves.
    char target[PATH_MAX + 1];
    ssize_t length = ::readlink(link, target, sizeof(target));
    if (length < 0) {
        return -errno; // ENOENT here means /proc is not mounted
    }
    if (size_t(length) >= sizeof(target) || size_t(length) + 1 > size) {
        return -ERANGE;
    }
    std::memcpy(buffer, target, size_t(length));
    buffer[length] = '\0';
    return 0;
}

} // namespace os
