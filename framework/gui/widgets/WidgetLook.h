// Drawing pieces the widgets share, so every control has the same bevel, focus mark and text
// placement. Called from a view's Paint (on its window's thread).
#pragma once

#include "core/Geometry.h"
#include "core/String.h"
#include "graphics/Color.h"

namespace os {

class Painter;
class View;

namespace look {

// Narrows the drawing to `rect` of `view` (its own coordinates) for one scope, inside Paint.
class ClipScope {
public:
    ClipScope(View* view, const Rect& rect);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    Painter* painter; // observer: the window's
    Rect saved;
};

// Room between a control's edge and its text.
constexpr float TEXT_MARGIN = 4.0f;

// A two-tone edge: raised (lit top-left) or sunken (lit bottom-right).
void DrawBevel(View* view, const Rect& rect, bool raised);
// The two-pixel sunken frame of a field or list; the inner ring shows the keyboard focus.
void DrawSunkenFrame(View* view, const Rect& rect, bool focused);
// A dotted rectangle marking the keyboard focus.
void DrawFocusMark(View* view, const Rect& rect);
// The same in `colour`: on a filled background (a selected row) the focus colour is too
// near the fill to be seen.
void DrawFocusMark(View* view, const Rect& rect, const Color32_s& colour);
// The height of one line of text in the view's font.
float LineHeight(const View* view);
// The baseline that centres one line of text vertically in `rect`.
float CentredBaseline(const View* view, const Rect& rect);
// Draws `text` from `baseline`, ending in an ellipsis where it would reach past `right` (the
// first pixel column it may not cover), as table cells and titles show long texts.
void DrawFittedString(View* view, const Point& baseline, const String& text, float right);
// Draws a label whose underscore marks its keyboard letter: the underscore is not shown, the
// letter after it is underlined. A doubled underscore shows one underscore.
void DrawMnemonicLabel(View* view, const Point& baseline, const String& label,
                       const Color32_s& colour);
// The label as shown (without the marking underscore) and the marked letter, lower case,
// or 0 when there is none.
String StripMnemonic(const String& label, char* letter = nullptr);

} // namespace look
} // namespace os
