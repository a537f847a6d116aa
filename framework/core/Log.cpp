#include "core/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace os {

namespace {

// Whether standard error is the stream the journal gave this process: $JOURNAL_STREAM names
// its device and inode ("DEV:INO"), and is left set for children whose stderr went elsewhere.
bool StderrIsTheJournal() {
    const char* stream = getenv("JOURNAL_STREAM");
    if (!stream || !*stream)
        return false;
    unsigned long long device = 0, inode = 0;
    if (sscanf(stream, "%llu:%llu", &device, &inode) != 2)
        return false;
    struct stat info {};
    if (fstat(STDERR_FILENO, &info) != 0)
        return false;
    return info.st_dev == dev_t(device) && info.st_ino == ino_t(inode);
}

std::string Formatted(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    std::string text(size_t(length), '\0');
    vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

} // namespace

void Log(LogLevel level, const char* module, const char* format, ...) {
    std::string line;
    if (StderrIsTheJournal())
        line = "<" + std::to_string(int(level)) + ">";
    line += module;
    line += ": ";
    va_list arguments;
    va_start(arguments, format);
    line += Formatted(format, arguments);
    va_end(arguments);
    line += '\n';
    fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace os
