// The alerts' built-in pictures, drawn in code so they need no files.
#pragma once

#include <memory>

#include "graphics/Bitmap.h"

namespace os {

// A 32 x 32 information sign: a blue disc with a white "i" (CS_RGB32, premultiplied).
std::unique_ptr<Bitmap> MakeInfoIcon();

} // namespace os
