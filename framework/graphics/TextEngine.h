// The one Pango font map and context of the process, shared by every painter and by text
// measurement. Internal to the graphics library.
//
// Threading: Pango's objects are not thread-safe and several window threads paint at once,
// so every call takes the engine's lock. Widths and metrics are cached, since layout passes
// measure the same labels over and over.
#pragma once

#include <cairo.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "graphics/Color.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoLayout PangoLayout;

namespace os {

class TextEngine {
public:
    struct Metrics {
        float ascent = 0;
        float descent = 0;
        float gap = 0;
    };

    // Throws std::system_error when it is first made and no thread can be created.
    static TextEngine& Get();

    float Width(const std::string& text, float size, bool bold);
    Metrics GetMetrics(float size, bool bold);
    // Draws `text` with its baseline's left end at (x, y) in `cr`'s user space.
    void Draw(cairo_t* cr, double x, double y, const std::string& text, float size, bool bold);

private:
    TextEngine();
    PangoLayout* NewLayout(const std::string& text, float size, bool bold); // lock held

    // Bounds the width cache; a full cache is simply emptied.
    static constexpr size_t kMaxCachedWidths = 4096;

    std::mutex lock;
    PangoFontMap* fontMap = nullptr; // owned, for the life of the process
    PangoContext* context = nullptr; // owned, for the life of the process
    std::unordered_map<std::string, float> widths;
    std::map<std::pair<float, bool>, Metrics> metrics;
};

} // namespace os
