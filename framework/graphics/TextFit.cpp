#include "graphics/TextFit.h"

#include <string>
#include <vector>

#include "graphics/Painter.h"

namespace os {

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The byte offsets where a cut leaves whole UTF-8 sequences, after the first character.
std::vector<size_t> CutPoints(const std::string& text) {
    std::vector<size_t> points;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!IsContinuationByte(text[i]))
            points.push_back(i);
    }
    return points;
}

std::string WithEllipsis(const std::string& text, size_t length) {
    std::string start = text.substr(0, length);
    while (!start.empty() && (start.back() == ' ' || start.back() == '\t'))
        start.pop_back();
    return start + ELLIPSIS;
}

} // namespace

String FitString(const String& text, float maxWidth, float size, bool bold) {
    if (Painter::StringWidth(text, size, bold) <= maxWidth)
        return text;
    if (Painter::StringWidth(ELLIPSIS, size, bold) > maxWidth)
        return String();
    const std::string& bytes = text.str();
    std::vector<size_t> points = CutPoints(bytes);
    // Widths grow with the length of the start, so the longest that fits is found by halving.
    size_t fits = 0; // count of cut points whose start fits; 0: only the ellipsis
    size_t low = 1, high = points.size();
    while (low <= high) {
        size_t middle = low + (high - low) / 2;
        if (Painter::StringWidth(WithEllipsis(bytes, points[middle - 1]), size, bold) <= maxWidth) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return fits == 0 ? String(ELLIPSIS) : String(WithEllipsis(bytes, points[fits - 1]));
}

} // namespace os
