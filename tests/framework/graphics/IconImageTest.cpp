// Icons loaded from theme files: PNG scaled to the size asked for, SVG rendered at it.
#include "graphics/IconImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Gives each test a temporary folder of its own for the files it writes and deletes it afterwards.
class IconImageTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/dawnrun-icons-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = folder + "/" + name;
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static uint32_t Pixel(os::BitmapImage& image, int x, int y) {
        os::Bitmap* bitmap = image.GetBitmap();
        // Rows are found through the bytes per row, which may exceed width * 4. The value reads as
        // 0xAARRGGBB.
        return *reinterpret_cast<const uint32_t*>(bitmap->GetRaster() +
                                                  y * bitmap->GetBytesPerRow() + x * 4);
    }
    std::string folder;
};

TEST_F(IconImageTest, SvgIsRenderedAtTheSizeAskedFor) {
    std::string svg = Write("square.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='48' "
                                          "height='48'><rect width='48' height='48' "
                                          "fill='#204080'/></svg>");
    std::unique_ptr<os::BitmapImage> icon = os::LoadIconImage(svg, 20);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetSize(), os::Point(20, 20));
    EXPECT_EQ(Pixel(*icon, 10, 10), 0xff204080u);
    // A corner pixel, so the drawing must fill the whole 20 x 20 and not sit in it at another
    // size.
    EXPECT_EQ(Pixel(*icon, 0, 19), 0xff204080u);
}

TEST_F(IconImageTest, PngIsScaledToFitKeepingItsShape) {
    std::unique_ptr<os::BitmapImage> icon =
        os::LoadIconImage(DAWNRUN_SOURCE_DIR "/resources/icon24x24.png", 16);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetSize(), os::Point(16, 16));
    uint32_t opaque = 0;
    for (int y = 0; y < 16; ++y) {
        // The top byte is the alpha, so this counts pixels that are not fully transparent.
        for (int x = 0; x < 16; ++x)
            opaque += (Pixel(*icon, x, y) >> 24) != 0 ? 1 : 0;
    }
    EXPECT_GT(opaque, 0u);
}

TEST_F(IconImageTest, WhatIsNotAnIconGivesNothing) {
    std::string garbage = Write("garbage.png", "not a png");
    std::string badSvg = Write("bad.svg", "<svg");
    EXPECT_EQ(os::LoadIconImage(garbage, 16), nullptr);
    EXPECT_EQ(os::LoadIconImage(badSvg, 16), nullptr);
    EXPECT_EQ(os::LoadIconImage(folder + "/missing.png", 16), nullptr);
    // The last two use a good file, so only the size, 0 or far too large, can be the reason for
    // the refusal.
    EXPECT_EQ(os::LoadIconImage(DAWNRUN_SOURCE_DIR "/resources/icon24x24.png", 0), nullptr);
    EXPECT_EQ(os::LoadIconImage(DAWNRUN_SOURCE_DIR "/resources/icon24x24.png", 100000), nullptr);
}

} // namespace
