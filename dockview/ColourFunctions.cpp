#include "dockview/ColourFunctions.h"

namespace {

// Truncation toward zero, then clamping (-127.5 truncates to -127 and is raised to 0). The
// comparisons come first so that any weight, however large, stays clear of an out-of-range
// conversion; NaN fails both and falls to 0.
int ClampChannel(double value) {
    if (value >= 255.0)
        return 255;
    if (!(value > 0.0))
        return 0;
    return static_cast<int>(value);
}

int Mix(int a, int b, float weight) {
    return ClampChannel(a * double(weight) + b * (1.0 - double(weight)));
}

} // namespace

os::Color32_s BlendColours(const os::Color32_s& first, const os::Color32_s& second, float weight) {
    return os::Color32_s(Mix(first.red, second.red, weight), Mix(first.green, second.green, weight),
                         Mix(first.blue, second.blue, weight), first.alpha);
}

os::Color32_s Tint(const os::Color32_s& colour, float weight) {
    auto tint = [weight](int c) {
        return ClampChannel(c * double(weight) + (1.0 - double(weight)) * 127.0);
    };
    return os::Color32_s(tint(colour.red), tint(colour.green), tint(colour.blue), colour.alpha);
}
