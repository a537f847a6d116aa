// The two colour schemes of the desktop, light and dark, and which one is in use.
//
// Every colour of the strip, menus, editors, list views, requester and alerts is an entry
// of the scheme (graphics/Color.h): painting reads the entries as it paints, so switching the
// scheme and repainting is all a change of the desktop's preference takes. The light scheme is
// the framework's classic look; the dark one keeps the same relations (the dock band darkens
// downward, selections are blue) on dark greys.
//
// Threading: every function may be called from any thread; a switch writes the entries one
// by one, so a window painting meanwhile may mix the two for one frame and repaints after.
#pragma once

#include <array>
#include <span>

#include "graphics/Color.h"

namespace os {

enum class ColorScheme { Light, Dark };

using Palette = std::array<Color32_s, COL_COUNT>;

const Palette& GetPalette(ColorScheme scheme);

// Writes every entry of `scheme` into the colours in use (set_default_color).
void SetColorScheme(ColorScheme scheme);
// The scheme last set; Light until one is.
ColorScheme GetColorScheme();

// A text colour and the background it is drawn on somewhere in the widget set.
struct TextOnBackground {
    default_color_t text, background;
};
// Every such pair the widgets paint.
std::span<const TextOnBackground> GetTextPairs();

// The WCAG 2 contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const Color32_s& a, const Color32_s& b);

} // namespace os
