// The icon is decoded from bytes inside a file anyone could have replaced. Any bytes give an
// image (possibly empty) whose pixels can be read, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/Image.h"
#include "storage/MemoryIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    os::MemoryIO stream(data, size);
    os::BitmapImage image(&stream, os::BITMAP_DRAWABLE);
    os::Point imageSize = image.GetSize();
    if (imageSize.x < 0 || imageSize.y < 0)
        abort();
    if (imageSize.x > 0 && imageSize.y > 0) {
        os::Bitmap* bitmap = image.GetBitmap();
        const uint8_t* pixels = bitmap->LockRaster();
        volatile uint8_t last = pixels[size_t(bitmap->GetBytesPerRow()) * size_t(imageSize.y) - 1];
        (void)last;
        bitmap->UnlockRaster();
        image.ApplyFilter(os::Message(os::IF_HIGHLIGHT));
    }
    return 0;
}
