// The resource archive is read from the end of the plug-in's own file: a damaged or foreign
// file must give no resources or os::DamagedData, never a read outside the file.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Message.h"
#include "storage/MemoryIO.h"
#include "storage/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    os::MemoryIO file(data, size);
    try {
        os::Resources resources(&file);
        for (const os::String& name : resources.GetResourceNames()) {
            std::unique_ptr<os::StreamableIO> stream(resources.GetResourceStream(name));
            if (!stream)
                continue;
            uint8_t buffer[4096];
            while (stream->Read(buffer, sizeof buffer) > 0) {
            }
        }
    } catch (const os::DamagedData&) {
    }
    return 0;
}
