/*
 * Turns desktop settings into one drawing scale. X resource values and environment variables go
 * through the same number parser, which yields nothing for unusable text, so that the next source
 * gets its turn. Rounding and clamping come last, whichever source won.
 */
#include "display/DesktopScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace os {

namespace {

constexpr std::string_view kDpiResource = "Xft.dpi";
constexpr double kScaleStep = 0.25;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result points into the caller's text. A CR is dropped only at the end, where a CR LF line
// leaves it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A positive, finite number filling the whole text.
std::optional<double> PositiveNumber(std::string_view text) {
    // strtod needs a terminated string, which a view does not promise.
    std::string copy(Trim(text));
    if (copy.empty())
        return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // Text left over after the number, as in "192x", rejects the whole value; isfinite also
    // rejects "inf", "nan" and overflow.
    if (*end != '\0' || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<double> PositiveNumber(const char* text) {
    if (!text)
        return std::nullopt;
    return PositiveNumber(std::string_view(text));
}

} // namespace

std::optional<double> FindXftDpi(std::string_view resources) {
    std::optional<double> found;
    while (!resources.empty()) {
        size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // The last line may lack a newline; the rest then becomes empty, which ends the loop.
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != kDpiResource)
            continue;
        // xrdb keeps the last of repeated names; so do we.
        if (std::optional<double> value = PositiveNumber(line.substr(colon + 1)))
            found = value;
    }
    return found;
}

double ChooseDisplayScale(const char* gdkScale, const char* qtScaleFactor,
                          std::optional<double> fontDpi) {
    std::optional<double> scale = PositiveNumber(gdkScale);
    if (!scale)
        scale = PositiveNumber(qtScaleFactor);
    if (!scale && fontDpi && *fontDpi > 0)
        scale = *fontDpi / BASE_DPI;
    if (!scale)
        return MIN_DISPLAY_SCALE;
    // 120 dpi gives 1.25 and stays; 100 dpi gives about 1.04, or 4.17 steps, which rounds to 4
    // steps: 1.0.
    double rounded = std::round(*scale / kScaleStep) * kScaleStep;
    return std::clamp(rounded, MIN_DISPLAY_SCALE, MAX_DISPLAY_SCALE);
}

double ChooseDisplayScaleFromEnvironment(std::optional<double> fontDpi) {
    return ChooseDisplayScale(std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"), fontDpi);
}

} // namespace os
