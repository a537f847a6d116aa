/*
 * Checks text drawing and text measuring against each other, pixel by pixel. DrawAndMeasure paints
 * a string on a white canvas and scans for changed pixels; the tests compare that ink with what
 * StringWidth and FontMetrics report, or compare whole rasters byte for byte. The helper fills 200
 * by 60 pixels, so the canvases here have that size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "PngFixtures.h"
#include "graphics/Painter.h"

using namespace graphics_test;

namespace {

// Starts inverted, so the first changed pixel sets all four sides through min and max. Without
// ink, right stays at -1, below left, which is what the "nothing drawn" assertions catch.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// Draws `text` black on white and returns the box of the pixels it changed.
Box DrawAndMeasure(const os::String& text, float size, bool bold, os::Point baseline,
                   os::Bitmap* canvas) {
    os::Painter painter(canvas);
    // Rect edges are inclusive: 0 to 199 covers 200 columns. On a larger canvas, pixels outside
    // the fill would count as ink unless they were already opaque white.
    painter.FillRect(os::Rect(0, 0, 199, 59), os::Color32_s(255, 255, 255));
    painter.DrawString(baseline, text, os::Color32_s(0, 0, 0), size, bold);
    Box box;
    for (int y = 0; y < canvas->GetSize().y; ++y)
        for (int x = 0; x < canvas->GetSize().x; ++x)
            if (PixelAt(*canvas, x, y) != Argb{255, 255, 255, 255}) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

} // namespace

TEST(PainterText, InkLiesWithinTheMeasuredBox) {
    for (bool bold : {false, true}) {
        os::Bitmap canvas(200, 60);
        const os::String text = "Quick launch, Édit: py";
        // The gap starts negative so that the check for at least 0 passes only if FontMetrics
        // really wrote it.
        float ascent = 0, descent = 0, gap = -1;
        os::Painter::FontMetrics(16, bold, &ascent, &descent, &gap);
        float width = os::Painter::StringWidth(text, 16, bold);
        Box ink = DrawAndMeasure(text, 16, bold, {10, 35}, &canvas);
        ASSERT_GE(ink.right, ink.left) << "nothing drawn";
        EXPECT_GE(ink.left, 10 - 1);
        // int() drops the fraction, which the extra pixel makes up for: a width of 150.7 allows
        // ink up to column 161.
        EXPECT_LE(ink.right, 10 + int(width) + 1);
        EXPECT_GE(ink.top, 35 - int(ascent) - 1);
        EXPECT_LE(ink.bottom, 35 + int(descent) + 1);
        // Capitals reach well above the baseline, "p" and "y" below it.
        EXPECT_LT(ink.top, 35 - 8);
        EXPECT_GT(ink.bottom, 35 + 1);
        EXPECT_GE(gap, 0);
    }
}

TEST(PainterText, MetricsFollowTheSize) {
    float a12, d12, a24, d24;
    os::Painter::FontMetrics(12, false, &a12, &d12, nullptr);
    os::Painter::FontMetrics(24, false, &a24, &d24, nullptr);
    EXPECT_GT(a12, 8);
    EXPECT_GT(d12, 1);
    EXPECT_NEAR(a24, 2 * a12, 2);
    float narrow = os::Painter::StringWidth("Launch", 12, false);
    EXPECT_GT(narrow, 20);
    // Hinted advances do not scale exactly.
    EXPECT_NEAR(os::Painter::StringWidth("Launch", 24, false), 2 * narrow, 0.1 * 2 * narrow);
    EXPECT_GT(os::Painter::StringWidth("Launch", 12, true), narrow);
    EXPECT_GT(os::Painter::StringWidth("Launch all", 12, false), narrow);
    EXPECT_EQ(os::Painter::StringWidth("", 12, false), 0);
    // Repeats the first query after others with a different size, weight and text, and wants the
    // identical float, not a near one.
    EXPECT_EQ(os::Painter::StringWidth("Launch", 12, false), narrow) << "cached width differs";
}

TEST(PainterText, WindowThreadsDrawAndMeasureAtOnce) {
    os::Bitmap reference(200, 60);
    // Drawn before any other thread starts, so it shows the result without concurrency.
    DrawAndMeasure("Start-up list", 14, false, {5, 30}, &reference);
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<os::Bitmap>> canvases;
    // Sized before the threads start: each one writes its own element, and the vector never
    // reallocates under them.
    std::vector<float> widths(kThreads);
    for (int i = 0; i < kThreads; ++i)
        canvases.push_back(std::make_unique<os::Bitmap>(200, 60));
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Even threads measure bold and odd ones regular text, so different font requests
            // overlap. Every round fills the canvas again, so the last drawing stands alone.
            for (int round = 0; round < 5; ++round) {
                widths[i] =
                    os::Painter::StringWidth("label " + std::to_string(round), 13, i % 2 == 0);
                DrawAndMeasure("Start-up list", 14, false, {5, 30}, canvases[i].get());
            }
        });
    for (std::thread& t : threads)
        t.join();
    size_t bytes = size_t(reference.GetBytesPerRow()) * 60;
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(std::memcmp(canvases[i]->GetRaster(), reference.GetRaster(), bytes), 0) << i;
}

TEST(PainterText, BytesThatAreNotUtf8AreDrawnAsReplacements) {
    static const char bytes[] = "Bad \xff\xfe name \0 end";
    // The explicit length keeps the embedded zero byte, where a C string would end; only the
    // terminator is left off.
    const os::String broken(bytes, sizeof bytes - 1);
    // The right-hand text is the same without the three odd bytes, so a greater width means that
    // they take up room.
    EXPECT_GT(os::Painter::StringWidth(broken, 12, false),
              os::Painter::StringWidth("Bad  name  end", 12, false));
    os::Bitmap canvas(200, 60);
    Box ink = DrawAndMeasure(broken, 12, false, {5, 30}, &canvas);
    EXPECT_GE(ink.right, ink.left) << "nothing drawn";
}
