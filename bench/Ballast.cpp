#include "Ballast.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    return kib / 1024;
}

size_t GrowResidentSize(int* argc, char** argv) {
    size_t wanted = 0;
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        if (strncmp(argv[i], "--resident-mb=", 14) == 0)
            wanted = strtoul(argv[i] + 14, nullptr, 10);
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    static std::vector<char*> blocks; // kept for the whole run on purpose
    // Small blocks, so the size lands within a MiB of the wish.
    const size_t block = 1u << 20;
    while (ResidentMiB() < wanted) {
        char* memory = static_cast<char*>(malloc(block));
        memset(memory, 1, block);
        blocks.push_back(memory);
    }
    return ResidentMiB();
}
