/*
 * Draws the edges, focus marks and labels that controls have in common, and works out where their
 * text goes. The functions keep no state of their own: they take fonts from the view and standard
 * colours from get_default_color at each call. The bevel, sunken frame and mnemonic label leave
 * the view's foreground colour changed, so a caller sets its own colour afterwards, as it must
 * before DrawFittedString, which sets none. ClipScope alone holds something between calls, the
 * clip it puts back when it ends.
 */
#include "gui/widgets/WidgetLook.h"

#include <cctype>
#include <cmath>

#include "graphics/Painter.h"
#include "graphics/TextFit.h"
#include "gui/View.h"

namespace os::look {

// Without a painter the scope does nothing, and the destructor makes the same test.
ClipScope::ClipScope(View* view, const Rect& rect) : painter(view->GetPainter()) {
    if (painter == nullptr)
        return;
    saved = painter->GetClip();
    // The clip is in window coordinates. Intersecting with the saved one means a nested scope can
    // only narrow the drawing, never widen it.
    painter->SetClip(saved & view->ConvertToWindow(rect));
}

ClipScope::~ClipScope() {
    if (painter != nullptr)
        painter->SetClip(saved);
}

void DrawBevel(View* view, const Rect& rect, bool raised) {
    const Color32_s light = get_default_color(COL_SHINE);
    const Color32_s dark = get_default_color(COL_SHADOW);
    const Color32_s topLeft = raised ? light : dark;
    const Color32_s bottomRight = raised ? dark : light;
    view->SetFgColor(topLeft);
    view->DrawLine(Point(rect.left, rect.bottom), Point(rect.left, rect.top));
    // A call with one point continues from the end of the last line. For a rectangle from 0 to 9
    // this colour takes both end corners, (0, 9) and (9, 0), so the second colour starts at (9, 1)
    // and stops at (1, 9).
    view->DrawLine(Point(rect.right, rect.top));
    view->SetFgColor(bottomRight);
    view->DrawLine(Point(rect.right, rect.top + 1), Point(rect.right, rect.bottom));
    view->DrawLine(Point(rect.left + 1, rect.bottom));
}

void DrawSunkenFrame(View* view, const Rect& rect, bool focused) {
    DrawBevel(view, rect, false);
    const Rect inner(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    if (focused) {
        view->SetFgColor(get_default_color(COL_FOCUS));
        view->StrokeRect(inner);
        return;
    }
    const Color32_s shadow = get_default_color(COL_SHADOW);
    // Multiplying before dividing keeps the integer arithmetic from giving zero: 100 becomes 200 /
    // 3 = 66.
    view->SetFgColor(Color32_s(shadow.red * 2 / 3, shadow.green * 2 / 3, shadow.blue * 2 / 3));
    view->DrawLine(Point(inner.left, inner.bottom), Point(inner.left, inner.top));
    view->DrawLine(Point(inner.right, inner.top));
    view->SetFgColor(get_default_color(COL_NORMAL));
    view->DrawLine(Point(inner.right, inner.top + 1), Point(inner.right, inner.bottom));
    view->DrawLine(Point(inner.left + 1, inner.bottom));
}

void DrawFocusMark(View* view, const Rect& rect) {
    DrawFocusMark(view, rect, get_default_color(COL_FOCUS));
}

void DrawFocusMark(View* view, const Rect& rect, const Color32_s& focus) {
    // Every second pixel is a one-pixel rectangle, as right and bottom are inclusive. From 0 to 9
    // the dots fall on 0, 2, 4, 6 and 8.
    for (float x = rect.left; x <= rect.right; x += 2) {
        view->FillRect(Rect(x, rect.top, x, rect.top), focus);
        view->FillRect(Rect(x, rect.bottom, x, rect.bottom), focus);
    }
    for (float y = rect.top; y <= rect.bottom; y += 2) {
        view->FillRect(Rect(rect.left, y, rect.left, y), focus);
        view->FillRect(Rect(rect.right, y, rect.right, y), focus);
    }
}

void DrawFittedString(View* view, const Point& baseline, const String& text, float right) {
    view->DrawString(baseline,
                     FitString(text, right - baseline.x, view->GetFontSize(), view->IsFontBold()));
}

float LineHeight(const View* view) {
    const View::FontHeight height = view->GetFontHeight();
    return std::ceil(height.ascender + height.descender);
}

float CentredBaseline(const View* view, const Rect& rect) {
    const View::FontHeight height = view->GetFontHeight();
    const float textHeight = height.ascender + height.descender;
    // The + 1 counts the inclusive bottom row. With Height() 19, ascender 11 and descender 3, the
    // baseline is top + (20 - 14) / 2 + 11 = top + 14, rounded to a whole pixel.
    return std::round(rect.top + (rect.Height() + 1 - textHeight) / 2 + height.ascender);
}

String StripMnemonic(const String& label, char* letter) {
    std::string shown;
    char marked = 0;
    const std::string& text = label.str();
    for (size_t i = 0; i < text.size(); ++i) {
        // An underscore at the very end has nothing to mark and is shown as it is. "_Save__as"
        // becomes "Save_as" with the letter 's'; only the first mark counts.
        if (text[i] == '_' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '_' && marked == 0)
                marked = char(std::tolower(static_cast<unsigned char>(text[i])));
        }
        shown += text[i];
    }
    if (letter != nullptr)
        *letter = marked;
    return String(shown);
}

void DrawMnemonicLabel(View* view, const Point& baseline, const String& label,
                       const Color32_s& colour) {
    const std::string& text = label.str();
    std::string shown;
    size_t underlined = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        // The same walk as in StripMnemonic; change both together, or the underlined letter and
        // the reported one will differ.
        if (text[i] == '_' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '_' && underlined == std::string::npos)
                underlined = shown.size();
        }
        shown += text[i];
    }
    view->SetFgColor(colour);
    view->DrawString(baseline, String(shown));
    if (underlined == std::string::npos)
        return;
    size_t end = underlined + 1;
    // Takes in the UTF-8 continuation bytes, so a letter of two bytes is measured and underlined
    // whole.
    while (end < shown.size() && (static_cast<unsigned char>(shown[end]) & 0xc0) == 0x80)
        ++end;
    // The line spans the difference between two measured widths: with the baseline at 10, 20
    // pixels before the letter and 28 including it, it runs from 30 to 37.
    const float left = std::round(baseline.x + view->GetStringWidth(shown.substr(0, underlined)));
    const float right = std::round(baseline.x + view->GetStringWidth(shown.substr(0, end))) - 1;
    const float y = baseline.y + 2;
    view->FillRect(Rect(left, y, std::max(left, right), y), colour);
}

} // namespace os::look
