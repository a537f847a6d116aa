#include "graphics/TextEngine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <thread>

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig links its patterns by encoded offsets, which the leak checker cannot follow, so
// the font caches behind every process that draws text would read as leaks. The leak checker
// looks this hook up in every loaded library, so it serves every program on the framework.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}
#endif

namespace os {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";

PangoFontDescription* NewDescription(float size, bool bold) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family_static(description, kFontFamily);
    pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Sizes are pixels, whatever the display's resolution claims.
    pango_font_description_set_absolute_size(description, std::max(size, 1.0f) * PANGO_SCALE);
    return description;
}

// Pango matches fonts on helper threads of its own and hands the results over with glib's
// futex locks, which the thread checker cannot see, so every text call would read as a race
// with those threads. The engine's lock already orders all text work, so while a thread is
// inside Pango (with that lock held) the thread checker is told to look away.
class UncheckedLibraryScope {
public:
#if defined(__SANITIZE_THREAD__)
    UncheckedLibraryScope() {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~UncheckedLibraryScope() {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
#else
    UncheckedLibraryScope() = default;
#endif
    UncheckedLibraryScope(const UncheckedLibraryScope&) = delete;
    UncheckedLibraryScope& operator=(const UncheckedLibraryScope&) = delete;
};

std::string WidthKey(const std::string& text, float size, bool bold) {
    std::string key(sizeof size + 1, '\0');
    std::memcpy(key.data(), &size, sizeof size);
    key[sizeof size] = bold ? 'b' : 'n';
    return key + text;
}

} // namespace

TextEngine& TextEngine::Get() {
    // Never destroyed: painters on other threads may still measure text while the process
    // exits.
    static TextEngine* engine = new TextEngine;
    return *engine;
}

TextEngine::TextEngine() {
    // The font map starts a thread of its own to read the font configuration, and the
    // library under it aborts the process when it cannot. Trying first turns a user's
    // limit of processes into an exception the caller can report.
    std::thread([] {}).join();
    [[maybe_unused]] UncheckedLibraryScope unchecked;
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    // Greyscale anti-aliasing: the back buffer may be shown on any screen, and hinted metrics
    // give whole-pixel advances, so measured widths match what is drawn.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

PangoLayout* TextEngine::NewLayout(const std::string& text, float size, bool bold) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = NewDescription(size, bold);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // Labels come from files anyone may have edited; Pango would complain on stderr about
    // bytes that are not UTF-8, so they are shown as replacement characters instead.
    const char* end = nullptr;
    if (g_utf8_validate(text.data(), gssize(text.size()), &end)) {
        pango_layout_set_text(layout, text.data(), int(text.size()));
    } else {
        gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }
    return layout;
}

float TextEngine::Width(const std::string& text, float size, bool bold) {
    std::lock_guard guard(lock);
    [[maybe_unused]] UncheckedLibraryScope unchecked;
    std::string key = WidthKey(text, size, bold);
    if (auto found = widths.find(key); found != widths.end())
        return found->second;
    PangoLayout* layout = NewLayout(text, size, bold);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    float width = float(logical.width) / PANGO_SCALE;
    if (widths.size() >= kMaxCachedWidths)
        widths.clear();
    widths.emplace(std::move(key), width);
    return width;
}

TextEngine::Metrics TextEngine::GetMetrics(float size, bool bold) {
    std::lock_guard guard(lock);
    [[maybe_unused]] UncheckedLibraryScope unchecked;
    auto key = std::pair(size, bold);
    if (auto found = metrics.find(key); found != metrics.end())
        return found->second;
    PangoFontDescription* description = NewDescription(size, bold);
    PangoFontMetrics* fontMetrics = pango_context_get_metrics(context, description, nullptr);
    pango_font_description_free(description);
    Metrics result;
    result.ascent = float(pango_font_metrics_get_ascent(fontMetrics)) / PANGO_SCALE;
    result.descent = float(pango_font_metrics_get_descent(fontMetrics)) / PANGO_SCALE;
    float height = float(pango_font_metrics_get_height(fontMetrics)) / PANGO_SCALE;
    result.gap = std::max(0.0f, height - result.ascent - result.descent);
    pango_font_metrics_unref(fontMetrics);
    metrics.emplace(key, result);
    return result;
}

void TextEngine::Draw(cairo_t* cr, double x, double y, const std::string& text, float size,
                      bool bold) {
    std::lock_guard guard(lock);
    [[maybe_unused]] UncheckedLibraryScope unchecked;
    PangoLayout* layout = NewLayout(text, size, bold);
    double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_move_to(cr, x, y - baseline);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

} // namespace os
