// A list file is whatever is on disk: loading any bytes must end in a container or in
// os::DamagedData, never in a crash or an allocation larger than the bytes could describe.
#include <cstddef>
#include <cstdint>

#include "core/Message.h"
#include "storage/File.h"
#include "storage/MemoryIO.h"
#include "storage/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    os::Settings settings(new os::MemoryIO(data, size));
    try {
        settings.Load();
    } catch (const os::DamagedData&) {
        return 0;
    }
    // A file that loaded is read the way every list reader reads it.
    for (int key = 0; key < 1000; ++key) {
        char name[16];
        snprintf(name, sizeof name, "%i", key);
        if (settings.GetString(name, "", 0).empty())
            break;
        settings.GetString(name, "", 1);
        settings.GetString(name, "", 2);
    }
    return 0;
}
