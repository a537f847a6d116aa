#include "core/String.h"

#include <cstdio>

namespace os {

String String::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        // vsnprintf always writes a terminator, so give it room and drop it afterwards.
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(size_t(length));
    }
    va_end(args);
    return String(std::move(text));
}

} // namespace os
