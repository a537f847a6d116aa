// PNG decoding for BitmapImage. Internal to the graphics library.
#pragma once

#include <memory>

#include "graphics/Bitmap.h"

namespace os {

class StreamableIO;

// Images larger than this on a side, or in total, are refused before anything is allocated.
constexpr int kMaxPngSide = 16384;
constexpr int64_t kMaxPngPixels = int64_t(64) << 20;
// Files larger than this are refused; an icon is a few kilobytes.
constexpr size_t kMaxPngFileBytes = size_t(64) << 20;

// Decodes a whole PNG stream (any colour type, bit depth and interlacing) into a CS_RGB32
// bitmap. Returns null for a stream that is not a complete, sound PNG within the limits.
std::unique_ptr<Bitmap> DecodePng(StreamableIO* stream, uint32_t flags);

} // namespace os
