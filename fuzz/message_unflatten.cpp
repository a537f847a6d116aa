// Flattened messages cross threads and live in files. Any bytes either unflatten into a
// message that flattens back to an equal message, or are refused with os::DamagedData.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/Message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    os::Message message;
    try {
        message = os::Message::Unflatten(data, size);
    } catch (const os::DamagedData&) {
        return 0;
    }
    std::vector<uint8_t> again = message.Flatten();
    os::Message copy = os::Message::Unflatten(again.data(), again.size());
    if (copy.Flatten() != again)
        abort(); // flattening is not stable: a save would change what a load gave
    return 0;
}
