// Basic scalar types and status codes shared by the whole framework.
#pragma once

#include <cstdint>

namespace os {

using bigtime_t = int64_t; // microseconds
using status_t = int32_t;  // 0 on success, a negative error code otherwise
using thread_id = int32_t; // kernel thread id; -1 means "the calling thread"

constexpr bigtime_t INFINITE_TIMEOUT = INT64_MAX;

enum : status_t {
    OK = 0,
    E_ERROR = -1,
    E_NOT_FOUND = -2,   // no such field, handler, entry or index
    E_BAD_TYPE = -3,    // the field exists with another type
    E_BAD_INDEX = -4,   // an index past the end (a setter may only append at the end)
    E_WOULD_BLOCK = -5, // a port is full and the call may not wait
    E_TIMED_OUT = -6,   // a port stayed full until the deadline
    E_BAD_HANDLER = -7, // the target handler no longer exists or has no looper
    E_NO_MEMORY = -8,
    E_BAD_VALUE = -9,
    E_EXISTS = -10,        // the name or place is taken already
    E_NOT_SUPPORTED = -11, // this backend or object has no such thing
};

} // namespace os
