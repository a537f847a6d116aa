// Cutting a label to the room it has: the longest start of it that fits with an ellipsis
// after it, measured with the text engine, so that long names in menus and tables end in "…"
// instead of running off (or making their window wider than the screen).
//
// Threading: as Painter::StringWidth, from any thread.
#pragma once

#include "core/String.h"

namespace os {

inline constexpr const char* ELLIPSIS = "\u2026";

// `text` when it is at most `maxWidth` pixels wide in "DejaVu Sans" of `size` pixels;
// otherwise its longest start (cut between characters, trailing blanks dropped) followed by
// ELLIPSIS that fits; empty when not even the ellipsis fits.
String FitString(const String& text, float maxWidth, float size, bool bold);

} // namespace os
