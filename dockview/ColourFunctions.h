// Colour mixing for the dock icon's gradient band. Both functions work per channel in
// floating point, truncate toward zero and clamp to 0..255; the alpha is the first colour's.
#pragma once

#include "graphics/Color.h"

// first * weight + second * (1 - weight).
os::Color32_s BlendColours(const os::Color32_s& first, const os::Color32_s& second, float weight);
// Pulls a colour toward mid grey (127): colour * weight + (1 - weight) * 127.
os::Color32_s Tint(const os::Color32_s& colour, float weight);
