// Loaded images (the program and its plug-ins) by id, and the path behind a descriptor.
// The registry is process-wide and every function here is safe to call from any thread.
#pragma once

#include <cstddef>

#include "core/String.h"
#include "core/Types.h"

namespace os {

using image_id = int32_t;

// Records a loaded shared object (or any file) under a new id; ids start at 1.
image_id register_image(const String& path);
void unregister_image(image_id id);

// A new read-only, close-on-exec descriptor of the image's file, owned by the caller, or -1
// with errno set (EINVAL for an id that is not registered).
int open_image_file(image_id id);

// Writes the absolute path of the file open on `fd` into `buffer` (NUL-terminated).
// Returns 0, or -errno (-ERANGE when it does not fit, -EBADF when `fd` is not open).
status_t get_directory_path(int fd, char* buffer, size_t size);

} // namespace os
