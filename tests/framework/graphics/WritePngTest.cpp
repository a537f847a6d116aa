/*
 * Writes a small bitmap to a PNG file and decodes it again to check pixels, area selection and
 * error codes. SetUp makes a fresh folder and fills the bitmap, ReadBack loads the written file
 * through a ByteStream, and TearDown removes file and folder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "PngFixtures.h"
#include "graphics/Image.h"
#include "graphics/Painter.h"

using namespace graphics_test;

namespace {

class WritePngTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array.
        char pattern[] = "/tmp/dawnrun-png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/out.png";
        // Opaque, half-transparent, faint and transparent pixels over two rows.
        const Argb pixels[] = {{255, 255, 0, 0}, {128, 100, 50, 25}, {3, 1, 2, 3},
                               {0, 0, 0, 0},     {255, 1, 2, 3},     {200, 200, 100, 0}};
        for (int i = 0; i < 6; ++i)
            SetPixel(bitmap, i % 3, i / 3, pixels[i]);
    }
    void TearDown() override {
        // The file goes first because rmdir removes only empty folders. If a test wrote no file,
        // unlink merely fails.
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    // The stream ends with this call, so the image must have read all it needs in its constructor.
    std::unique_ptr<os::BitmapImage> ReadBack() const {
        ByteStream stream(ReadFile(path));
        return std::make_unique<os::BitmapImage>(&stream, 0);
    }
    std::string folder, path;
    os::Bitmap bitmap{3, 2};
};

} // namespace

TEST_F(WritePngTest, RoundTripKeepsThePixels) {
    ASSERT_EQ(os::write_png(bitmap, path), os::OK);
    auto image = ReadBack();
    ASSERT_EQ(image->GetSize(), os::Point(3, 2));
    for (int i = 0; i < 6; ++i) {
        Argb want = PixelAt(bitmap, i % 3, i / 3), got = PixelAt(*image->GetBitmap(), i % 3, i / 3);
        // Straight alpha carries premultiplied channels exactly back.
        EXPECT_EQ(got, want) << "pixel " << i;
    }
}

TEST_F(WritePngTest, AreaSelectsARectangleAndIsCutToTheBitmap) {
    // Edges are inclusive: columns 1 to 2 and row 1 alone give 2 by 1 pixels.
    ASSERT_EQ(os::write_png(bitmap, path, os::Rect(1, 1, 2, 1)), os::OK);
    auto part = ReadBack();
    ASSERT_EQ(part->GetSize(), os::Point(2, 1));
    EXPECT_EQ(PixelAt(*part->GetBitmap(), 0, 0), PixelAt(bitmap, 1, 1));
    EXPECT_EQ(PixelAt(*part->GetBitmap(), 1, 0), PixelAt(bitmap, 2, 1));

    // Columns -4 to 50 are cut to 0 to 2 and rows 1 to 9 to row 1, leaving 3 by 1.
    ASSERT_EQ(os::write_png(bitmap, path, os::Rect(-4, 1, 50, 9)), os::OK);
    EXPECT_EQ(ReadBack()->GetSize(), os::Point(3, 1));
}

TEST_F(WritePngTest, FailuresAreReportedAndLeaveNoFile) {
    EXPECT_EQ(os::write_png(bitmap, folder + "/missing/out.png"), -ENOENT);
    // Nothing of this area lies inside the bitmap, which is an error and not an empty image.
    EXPECT_EQ(os::write_png(bitmap, path, os::Rect(10, 10, 20, 20)), -EINVAL);
    EXPECT_EQ(os::write_png(os::Bitmap(0, 0), path), -EINVAL);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}
