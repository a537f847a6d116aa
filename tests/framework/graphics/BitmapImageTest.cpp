/*
 * Decodes PNG streams and raw pixel arrays into os::BitmapImage and checks the premultiplied
 * 32-bit pixels that come out. A PngRecipe describes a picture, EncodePng turns it into bytes,
 * Decode feeds them through a ByteStream, and PixelAt reads the result back as alpha, red, green,
 * blue. One parametrised test body runs over the PNG colour types and depths; the other tests
 * damage, cut or oversize the input. Input that cannot be decoded has to give an image of size 0 x
 * 0 that still owns a bitmap, not an exception or a null.
 */
#include <png.h>

#include <gtest/gtest.h>

#include <random>

#include "PngFixtures.h"
#include "graphics/Image.h"

using namespace graphics_test;

namespace {

const std::string kIconPath = std::string(DAWNRUN_SOURCE_DIR) + "/resources/icon24x24.png";

// The stream is a local that dies on return, so the image must have read what it needs by the end
// of its constructor. A small chunk makes the stream deliver its bytes in short pieces; the
// default leaves reads unlimited.
std::unique_ptr<os::BitmapImage> Decode(std::vector<uint8_t> bytes, size_t chunk = SIZE_MAX) {
    ByteStream stream(std::move(bytes), chunk);
    return std::make_unique<os::BitmapImage>(&stream, os::BITMAP_DRAWABLE);
}

// A 3 x 2 RGBA picture with every kind of alpha: opaque, half and fully transparent.
PngRecipe SmallRgba() {
    PngRecipe recipe;
    recipe.width = 3;
    recipe.height = 2;
    // Samples are straight (not premultiplied) RGBA, row by row, so the second row starts at the
    // 13th value: pixel (0, 1) is 10, 20, 30 at full alpha.
    recipe.colorType = PNG_COLOR_TYPE_RGBA;
    recipe.samples = {255, 0,  0,  255, 0,   255, 0,  128, 0,  0,  255, 0,
                      10,  20, 30, 255, 200, 100, 50, 128, 90, 90, 90,  255};
    return recipe;
}

} // namespace

TEST(BitmapImageDecode, CommittedIconIsA24PixelGreenIconOnTransparency) {
    auto image = Decode(ReadFile(kIconPath));
    ASSERT_EQ(image->GetSize(), os::Point(24, 24));
    const os::Bitmap& bitmap = *image->GetBitmap();
    EXPECT_EQ(bitmap.GetColorSpace(), os::CS_RGB32);
    // The four corners must be fully transparent, which shows that the file's alpha reaches the
    // bitmap.
    for (auto [x, y] : {std::pair{0, 0}, {23, 0}, {0, 23}, {23, 23}})
        EXPECT_EQ(PixelAt(bitmap, x, y).a, 0) << x << "," << y;
    int green = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            Argb p = PixelAt(bitmap, x, y);
            // Premultiplied colour is the straight colour times alpha / 255, so no channel can
            // exceed its alpha. A larger one means that the multiplication was left out.
            ASSERT_LE(std::max({p.r, p.g, p.b}), p.a) << "not premultiplied at " << x << "," << y;
            // Only opaque pixels count, and green must lead both other channels by more than 60,
            // so greys and soft edges are left out.
            if (p.a == 255 && p.g > p.r + 60 && p.g > p.b + 60)
                ++green;
        }
    }
    // A loose lower bound, 40 of the 576 pixels, so that small changes to the artwork do not break
    // the test.
    EXPECT_GT(green, 40);
}

// Each channel becomes c * a / 255, rounded: for 200, 100, 50 at alpha 128 that is 100.4, 50.2 and
// 25.1, stored as 100, 50, 25. The transparent blue pixel loses its colour altogether and becomes
// four zeros.
TEST(BitmapImageDecode, StraightAlphaBecomesPremultiplied) {
    auto image = Decode(EncodePng(SmallRgba()));
    ASSERT_EQ(image->GetSize(), os::Point(3, 2));
    const os::Bitmap& b = *image->GetBitmap();
    EXPECT_EQ(PixelAt(b, 0, 0), (Argb{255, 255, 0, 0}));
    EXPECT_EQ(PixelAt(b, 1, 0), (Argb{128, 0, 128, 0}));
    EXPECT_EQ(PixelAt(b, 2, 0), (Argb{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(b, 1, 1), (Argb{128, 100, 50, 25}));
}

TEST(BitmapImageDecode, ShortReadsFromTheStreamAreJoined) {
    // With one byte a read, even the PNG signature arrives in pieces. The pixel checked opens the
    // second row, so the data of both rows must have been put together correctly.
    auto image = Decode(EncodePng(SmallRgba()), 1);
    EXPECT_EQ(image->GetSize(), os::Point(3, 2));
    EXPECT_EQ(PixelAt(*image->GetBitmap(), 0, 1), (Argb{255, 10, 20, 30}));
}

// One row of the parametrised suite. Both expected colours are premultiplied and in the order
// alpha, red, green, blue; a 1 x 1 picture gives the same pixel twice.
struct KindCase {
    const char* name;
    PngRecipe recipe;
    Argb first; // pixel (0, 0)
    Argb last;  // pixel (width - 1, height - 1)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.name;
}

class BitmapImageKinds : public testing::TestWithParam<KindCase> {};

// Checks the size and two opposite corners only, which is enough to catch a wrong colour
// conversion; the placement of every pixel is checked by InterlacedRowsLandInPlace.
TEST_P(BitmapImageKinds, DecodeToPremultipliedRgb32) {
    const KindCase& c = GetParam();
    auto image = Decode(EncodePng(c.recipe));
    ASSERT_EQ(image->GetSize(), os::Point(float(c.recipe.width), float(c.recipe.height)));
    const os::Bitmap& b = *image->GetBitmap();
    EXPECT_EQ(PixelAt(b, 0, 0), c.first);
    EXPECT_EQ(PixelAt(b, c.recipe.width - 1, c.recipe.height - 1), c.last);
}

// Samples are the packed bytes of the rows at the given depth, not one entry per pixel: three
// 2-bit pixels fit in one byte and a 16-bit channel takes two, high byte first.
PngRecipe Recipe(int w, int h, int type, int depth, std::vector<uint8_t> samples) {
    PngRecipe s;
    s.width = w;
    s.height = h;
    s.colorType = type;
    s.bitDepth = depth;
    s.samples = std::move(samples);
    return s;
}

// The palette is a run of red, green, blue triplets. The alphas belong to its entries in order and
// may be fewer than the entries; in PNG those left over are opaque.
PngRecipe WithPalette(PngRecipe s, std::vector<uint8_t> palette, std::vector<uint8_t> alphas = {}) {
    s.palette = std::move(palette);
    s.transparency = std::move(alphas);
    return s;
}

// Uses the same field as the palette alphas, but for grey and RGB pictures it holds one colour
// that turns transparent. Each channel takes two bytes, high byte first, even at depth 8, so {0,
// 7} means grey 7.
PngRecipe WithKey(PngRecipe s, std::vector<uint8_t> key) {
    s.transparency = std::move(key);
    return s;
}

// Like the other wrappers it takes the recipe by value and returns it changed, so that calls can
// be nested in the table below.
PngRecipe Interlaced(PngRecipe s) {
    s.interlaced = true;
    return s;
}

// 9 x 9 grey ramp: the interlaced form spreads it over all seven passes.
std::vector<uint8_t> Ramp81() {
    std::vector<uint8_t> v;
    // The last value is 80 * 3 = 240, so none wraps in a byte and each pixel has a grey of its
    // own, which makes a misplaced one visible.
    for (int i = 0; i < 81; ++i)
        v.push_back(uint8_t(i * 3));
    return v;
}

// The rows cover conversions that differ in kind. A 16-bit 0x8000 is half of the range and comes
// out as 128; grey 200 at alpha 128 becomes 100 in three channels; palette indexes 1, 0 give the
// second colour first. In palette2Trns the byte 00 01 10 00 holds indexes 0, 1, 2 and two padding
// bits: entry 0 has alpha 0 and entry 2 has no alpha, so it is opaque. The names become part of
// the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BitmapImageKinds,
    testing::Values(KindCase{"grey8",
                             Recipe(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 200}),
                             {255, 0, 0, 0},
                             {255, 200, 200, 200}},
                    // 1-bit grey: bits 1, 0 of one byte; 1 is white.
                    KindCase{"grey1",
                             Recipe(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x80}),
                             {255, 255, 255, 255},
                             {255, 0, 0, 0}},
                    KindCase{"grey16",
                             Recipe(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0xff, 0xff, 0x80, 0x00}),
                             {255, 255, 255, 255},
                             {255, 128, 128, 128}},
                    KindCase{"greyAlpha",
                             Recipe(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 128}),
                             {128, 100, 100, 100},
                             {128, 100, 100, 100}},
                    KindCase{"greyKey",
                             WithKey(Recipe(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 9}), {0, 7}),
                             {0, 0, 0, 0},
                             {255, 9, 9, 9}},
                    KindCase{
                        "rgb16",
                        Recipe(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xff, 0xff, 0x00, 0x00, 0x80, 0x00}),
                        {255, 255, 0, 128},
                        {255, 255, 0, 128}},
                    KindCase{"rgba16",
                             Recipe(1, 1, PNG_COLOR_TYPE_RGBA, 16,
                                    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x80, 0x00}),
                             {128, 128, 128, 128},
                             {128, 128, 128, 128}},
                    KindCase{"rgbKey",
                             WithKey(Recipe(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}),
                                     {0, 1, 0, 2, 0, 3}),
                             {0, 0, 0, 0},
                             {255, 4, 5, 6}},
                    KindCase{"palette8",
                             WithPalette(Recipe(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}),
                                         {10, 20, 30, 40, 50, 60}),
                             {255, 40, 50, 60},
                             {255, 10, 20, 30}},
                    // 2-bit palette with alphas for the first two entries only.
                    KindCase{"palette2Trns",
                             WithPalette(Recipe(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {0b00011000}),
                                         {200, 0, 0, 0, 200, 0, 0, 0, 200}, {0, 128}),
                             {0, 0, 0, 0},
                             {255, 0, 0, 200}},
                    KindCase{"interlacedGrey",
                             Interlaced(Recipe(9, 9, PNG_COLOR_TYPE_GRAY, 8, Ramp81())),
                             {255, 0, 0, 0},
                             {255, 240, 240, 240}}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// Compares all 81 pixels, where the table above looks at two corners. Pixel i lies in column i % 9
// of row i / 9 and must hold grey i * 3, whichever pass delivered it.
TEST(BitmapImageDecode, InterlacedRowsLandInPlace) {
    auto image = Decode(EncodePng(Interlaced(Recipe(9, 9, PNG_COLOR_TYPE_GRAY, 8, Ramp81()))));
    ASSERT_EQ(image->GetSize(), os::Point(9, 9));
    for (int i = 0; i < 81; ++i)
        ASSERT_EQ(PixelAt(*image->GetBitmap(), i % 9, i / 9).r, i * 3) << i;
}

TEST(BitmapImageDecode, NotAWholePngGivesAnEmptyImage) {
    std::vector<uint8_t> png = EncodePng(SmallRgba());
    std::vector<uint8_t> badCrc = png;
    badCrc[29] ^= 0x01; // last byte of the header chunk's CRC
    // A changed data byte no longer matches the checksum of its chunk, so the picture must be
    // refused even though its header is intact.
    std::vector<uint8_t> badData = png;
    badData[png.size() - 20] ^= 0xff; // inside the compressed pixels
    // From nothing at all to nearly whole: no bytes, text, a long run of one value, the bare PNG
    // signature, a signature with a header but no pixels, and the two damaged copies.
    std::vector<std::vector<uint8_t>> cases = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        std::vector<uint8_t>(4096, 0xa5),
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'},
        HeaderOnlyPng(3, 2),
        badCrc,
        badData,
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        auto image = Decode(cases[i]);
        EXPECT_EQ(image->GetSize(), os::Point(0, 0)) << "case " << i;
        // The bitmap is asked for too, since callers dereference it without a check: an empty
        // image has to hold a 0 x 0 bitmap instead of a null pointer.
        EXPECT_EQ(image->GetBitmap()->GetSize(), os::IPoint(0, 0)) << "case " << i;
    }
}

TEST(BitmapImageDecode, EveryTruncationGivesAnEmptyImage) {
    std::vector<uint8_t> png = EncodePng(SmallRgba());
    // Each proper prefix is tried, including the one that lacks only the last byte of the end
    // chunk, so a picture whose pixels are complete but whose file is not still counts as damaged.
    for (size_t length = 0; length < png.size(); ++length) {
        auto image = Decode(std::vector<uint8_t>(png.begin(), png.begin() + long(length)));
        ASSERT_EQ(image->GetSize(), os::Point(0, 0)) << "truncated to " << length;
    }
    // Guards the loop above: a decoder that refused everything would pass it, so the uncut bytes
    // must decode.
    EXPECT_EQ(Decode(png)->GetSize(), os::Point(3, 2));
}

TEST(BitmapImageDecode, DamagedCopiesOfTheIconGiveTheIconOrNothing) {
    // A fixed seed keeps the damage the same on every run; the fuzz target explores further.
    const std::vector<uint8_t> icon = ReadFile(kIconPath);
    // The standard fixes the sequence of mt19937, so a round number in a failure message names the
    // same bytes on each platform.
    std::mt19937 random(20261222);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = icon;
        // One to four bytes change in each round. The mask is 1 to 255, never 0, so each XOR
        // alters its byte; two hits on the same byte may still cancel out, which is one way the
        // whole icon can come back.
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
        auto image = Decode(bytes);
        os::Point size = image->GetSize();
        ASSERT_TRUE(size == os::Point(0, 0) || size == os::Point(24, 24)) << "round " << round;
        const os::Bitmap& b = *image->GetBitmap();
        // An empty image has 0 * 0 pixels, so the loop reads nothing from it. For a decoded one
        // the colours may be wrong, but they must still respect their alpha.
        for (int i = 0; i < int(size.x * size.y); ++i) {
            Argb p = PixelAt(b, i % 24, i / 24);
            ASSERT_LE(std::max({p.r, p.g, p.b}), p.a) << "round " << round;
        }
    }
}

TEST(BitmapImageDecode, StreamErrorsGiveAnEmptyImage) {
    std::vector<uint8_t> png = EncodePng(SmallRgba());
    // The exception of the stream has to be caught inside the constructor; if it left it, this
    // test would fail.
    ByteStream throwing(png, SIZE_MAX, 40);
    EXPECT_EQ(os::BitmapImage(&throwing, 0).GetSize(), os::Point(0, 0));
    // The cast gives the null the stream's pointer type, so that the stream constructor is the one
    // called. A null stream must count as an unreadable one.
    EXPECT_EQ(os::BitmapImage(static_cast<os::StreamableIO*>(nullptr), 0).GetSize(),
              os::Point(0, 0));
}

TEST(BitmapImageDecode, AbsurdSizesAreRefusedBeforeTheirPixelsAreRead) {
    // Only a header: a decoder that believed it would have to allocate gigabytes.
    for (auto [w, h] : {std::pair{16385u, 1u}, {1u, 16385u}, {16384u, 4097u}, {100000u, 100000u}})
        EXPECT_EQ(Decode(HeaderOnlyPng(w, h))->GetSize(), os::Point(0, 0)) << w << "x" << h;
}

TEST(BitmapImageDecode, BytesAfterTheEndChunkAreIgnored) {
    // The decoder reads the whole stream (its size bounds what the file can describe) but
    // the image ends at the end chunk.
    std::vector<uint8_t> bytes = EncodePng(SmallRgba());
    bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
    ByteStream stream(bytes);
    // Built directly instead of through Decode, with the stream's default limits and no bitmap
    // flags.
    os::BitmapImage image(&stream, 0);
    EXPECT_EQ(image.GetSize(), os::Point(3, 2));
}

// Raw pixels come in two forms: CS_RGBA32 is bytes in the order red, green, blue, alpha with
// straight colour, while CS_RGB32 is already in the bitmap's own form.
TEST(BitmapImageRaw, Rgba32IsPremultipliedAndRgb32Copied) {
    const uint8_t rgba[] = {255, 0, 0, 255, 200, 100, 50, 128};
    os::BitmapImage straight(rgba, {2, 1}, os::CS_RGBA32, os::BITMAP_DRAWABLE);
    ASSERT_EQ(straight.GetSize(), os::Point(2, 1));
    EXPECT_EQ(PixelAt(*straight.GetBitmap(), 0, 0), (Argb{255, 255, 0, 0}));
    EXPECT_EQ(PixelAt(*straight.GetBitmap(), 1, 0), (Argb{128, 100, 50, 25}));
    EXPECT_EQ(straight.GetBitmap()->GetFlags(), os::BITMAP_DRAWABLE);

    // Feeds the first bitmap's raster back in. Its pixels are premultiplied already, so they must
    // arrive unchanged; a second multiplication would turn 100 into 50. The rasters must differ,
    // since the image owns a copy and does not borrow the caller's memory.
    os::BitmapImage copy(straight.GetBitmap()->GetRaster(), {2, 1}, os::CS_RGB32, 0);
    EXPECT_EQ(PixelAt(*copy.GetBitmap(), 1, 0), (Argb{128, 100, 50, 25}));
    EXPECT_NE(copy.GetBitmap()->GetRaster(), straight.GetBitmap()->GetRaster());
}

TEST(BitmapImageRaw, SizeOnlyIsTransparentAndBadArgumentsAreEmpty) {
    os::BitmapImage blank(os::IPoint(4, 3), 0);
    ASSERT_EQ(blank.GetSize(), os::Point(4, 3));
    // os::Rect includes its right and bottom edges, so a width of 4 and a height of 3 end at 3 and
    // 2.
    EXPECT_EQ(blank.GetBounds(), os::Rect(0, 0, 3, 2));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(PixelAt(*blank.GetBitmap(), i % 4, i / 4), (Argb{0, 0, 0, 0}));

    // An unusable colour space, a negative side and a side beyond the size limit each give an
    // empty image, with no exception.
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_EQ(os::BitmapImage(pixel, {1, 1}, os::CS_NO_COLOR_SPACE, 0).GetSize(), os::Point(0, 0));
    EXPECT_EQ(os::BitmapImage(os::IPoint(-1, 5), 0).GetSize(), os::Point(0, 0));
    EXPECT_EQ(os::BitmapImage(os::IPoint(20000, 1), 0).GetSize(), os::Point(0, 0));
}
