/*
 * Applies the grey, highlight and dim filters to a row of five pixels and compares the results
 * with values worked out by hand. The fixture builds the image from straight RGBA and keeps a copy
 * of its premultiplied pixels, against which later states are compared. Filters work in place, so
 * calls in one test build on each other, and a successful change must raise the image's generation
 * while a refused one must not.
 */
#include <gtest/gtest.h>

#include "PngFixtures.h"
#include "graphics/Image.h"

using namespace graphics_test;

namespace {

// Opaque green, half-transparent red, transparent, opaque white and black: a row of pixels
// that shows what a filter does to colour, to alpha and to the shape.
class ImageFilterTest : public testing::Test {
protected:
    void SetUp() override {
        const uint8_t rgba[] = {40, 160, 60,  255, 200, 0,   0, 128, 0, 0,
                                0,  0,   255, 255, 255, 255, 0, 0,   0, 255};
        // The constructor premultiplies, so the half-transparent red 200 is stored as 100 with
        // alpha 128; the expectations start from that.
        image = std::make_unique<os::BitmapImage>(rgba, os::IPoint(5, 1), os::CS_RGBA32, 0);
        before = Pixels();
    }
    std::vector<Argb> Pixels() const {
        std::vector<Argb> pixels;
        for (int x = 0; x < 5; ++x)
            pixels.push_back(PixelAt(*image->GetBitmap(), x, 0));
        return pixels;
    }
    std::unique_ptr<os::BitmapImage> image;
    std::vector<Argb> before;
};

} // namespace

TEST_F(ImageFilterTest, HighlightBrightensVisiblyAndKeepsAlphaAndSize) {
    uint64_t generation = image->GetGeneration();
    ASSERT_EQ(image->ApplyFilter(os::Message(os::IF_HIGHLIGHT)), os::OK);
    std::vector<Argb> after = Pixels();
    EXPECT_EQ(image->GetSize(), os::Point(5, 1));
    EXPECT_GT(image->GetGeneration(), generation);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].a, before[i].a) << i;
    // Each channel moves 40% of its distance to white (premultiplied white is the alpha).
    EXPECT_EQ(after[0], (Argb{255, 126, 198, 138}));
    // White is 128 here: red goes from 100 to 100 + 28 * 0.4 = 111, and the others from 0 to 51.
    EXPECT_EQ(after[1], (Argb{128, 111, 51, 51}));
    EXPECT_EQ(after[2], (Argb{0, 0, 0, 0}));
    EXPECT_EQ(after[3], before[3]);
    EXPECT_EQ(after[4], (Argb{255, 102, 102, 102}));
}

TEST_F(ImageFilterTest, GreyGivesLuminanceAndDimHalvesOpacity) {
    ASSERT_EQ(image->ApplyFilter(os::Message(os::IF_GREY)), os::OK);
    std::vector<Argb> grey = Pixels();
    // 0.299 * 40 + 0.587 * 160 + 0.114 * 60 = 112.7, rounded to 113. The red pixel gives 0.299 *
    // 100 = 30, so it stays premultiplied.
    EXPECT_EQ(grey[0], (Argb{255, 113, 113, 113}));
    EXPECT_EQ(grey[1], (Argb{128, 30, 30, 30}));
    EXPECT_EQ(grey[3], before[3]);

    // Dims the grey picture, not the original. Alpha and colour are halved together and rounded
    // up: 255 to 128, 113 to 57.
    ASSERT_EQ(image->ApplyFilter(os::Message(os::IF_DIM)), os::OK);
    std::vector<Argb> dim = Pixels();
    EXPECT_EQ(dim[0], (Argb{128, 57, 57, 57}));
    EXPECT_EQ(dim[2], (Argb{0, 0, 0, 0}));
    EXPECT_EQ(dim[3], (Argb{128, 128, 128, 128}));
}

TEST_F(ImageFilterTest, UnknownFiltersChangeNothing) {
    uint64_t generation = image->GetGeneration();
    // Codes on both sides of the known filters, and far from them, must be refused before a pixel
    // is touched.
    for (int code : {0, 4, -1, 1000})
        EXPECT_EQ(image->ApplyFilter(os::Message(code)), os::E_BAD_VALUE) << code;
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(image->GetGeneration(), generation);
}

// With no pixels to change, a known filter still reports success.
TEST(ImageFilter, EmptyImagesAcceptEveryFilter) {
    os::BitmapImage empty(os::IPoint(0, 0), 0);
    for (int code : {os::IF_GREY, os::IF_HIGHLIGHT, os::IF_DIM})
        EXPECT_EQ(empty.ApplyFilter(os::Message(code)), os::OK);
}

TEST(ImageFilter, BitmapChangedBumpsTheGeneration) {
    os::BitmapImage image(os::IPoint(1, 1), 0);
    uint64_t generation = image.GetGeneration();
    // For callers that write to the bitmap directly: the image cannot notice that by itself.
    image.BitmapChanged();
    EXPECT_EQ(image.GetGeneration(), generation + 1);
}
