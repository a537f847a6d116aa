#include "core/ProgramFolder.h"

#include <unistd.h>

#include <climits>

namespace os {

std::string RunningProgramFolder() {
    // readlink neither terminates nor reports truncation: a result that fills the buffer
    // may have been cut.
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
    if (length <= 0 || size_t(length) >= sizeof(path))
        return {};
    std::string program(path, size_t(length));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

} // namespace os
