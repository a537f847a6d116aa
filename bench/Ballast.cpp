/*
 * Pads the process with 1 MiB heap blocks until the kernel reports the wanted resident size; the
 * same list then supplies the pages to dirty, so growing must come first or touching does nothing.
 */
#include "Ballast.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<char*> blocks; // kept for the whole run on purpose
constexpr size_t BLOCK = 1u << 20;
constexpr size_t WORKING_SET_BLOCKS = 4;
constexpr size_t PAGE = 4096;

} // namespace

size_t ResidentMiB() {
    FILE* status = fopen("/proc/self/status", "re");
    if (!status)
        return 0;
    char line[256];
    size_t kib = 0;
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "VmRSS: %zu kB", &kib) == 1)
            break;
    fclose(status);
    // Rounds down: 2047 kB gives 1.
    return kib / 1024;
}

size_t GrowResidentSize(int* argc, char** argv) {
    size_t wanted = 0;
    int out = 1;
    // Compacts argv in place; out never passes i, so no unread argument is overwritten.
    for (int i = 1; i < *argc; ++i) {
        if (strncmp(argv[i], "--resident-mb=", 14) == 0)
            wanted = strtoul(argv[i] + 14, nullptr, 10);
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    // Small blocks, so the size lands within a MiB of the wish; at least the working set.
    while (blocks.size() < WORKING_SET_BLOCKS || ResidentMiB() < wanted) {
        char* memory = static_cast<char*>(malloc(BLOCK));
        // Untouched pages are not resident, so without this write the measured size would hardly
        // grow.
        memset(memory, 1, BLOCK);
        blocks.push_back(memory);
    }
    return ResidentMiB();
}

void TouchWorkingSet() {
    for (size_t b = 0; b < WORKING_SET_BLOCKS && b < blocks.size(); ++b) {
        // Volatile keeps the compiler from dropping writes whose results nobody uses.
        volatile char* bytes = blocks[b];
        for (size_t at = 0; at < BLOCK; at += PAGE)
            bytes[at] = char(bytes[at] + 1);
    }
}
