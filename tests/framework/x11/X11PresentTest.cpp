/*
 * Checks how a back buffer gets to the window, first as arithmetic and then as pixels.
 * PlanPutImages is tested without a server: its pieces must tile the area and keep within the
 * request limit. The fixture tests then present a bitmap, sync, and read the window back through
 * the probe's own connection, comparing each pixel with the one drawn.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "X11Fixture.h"
#include "display/x11/X11Surface.h"
#include "graphics/Bitmap.h"

using os::x11::PixelRect;
using os::x11::PlanPutImages;

namespace {

// A pixel that tells where it is: x in red, y in green, both in blue.
uint32_t PatternAt(int x, int y) {
    // Blue adds the 256-pixel block, since red and green repeat. For (300, 260) red is 44, green 4
    // and blue 1 + 1 * 4 = 5. Positions stay distinct while x is below 1024.
    return 0xff000000u | uint32_t(x & 0xff) << 16 | uint32_t(y & 0xff) << 8 |
           uint32_t((x / 256 + y / 256 * 4) & 0xff);
}

std::unique_ptr<os::Bitmap> PatternBitmap(int width, int height) {
    auto bitmap = std::make_unique<os::Bitmap>(width, height, os::CS_RGB32);
    uint8_t* raster = bitmap->LockRaster();
    for (int y = 0; y < height; ++y) {
        // Steps by the bitmap's own row length, which may be more than width * 4.
        auto* row = reinterpret_cast<uint32_t*>(raster + size_t(y) * bitmap->GetBytesPerRow());
        for (int x = 0; x < width; ++x)
            row[x] = PatternAt(x, y);
    }
    bitmap->UnlockRaster();
    return bitmap;
}

void Fill(os::Bitmap& bitmap, uint32_t pixel) {
    uint8_t* raster = bitmap.LockRaster();
    for (int y = 0; y < bitmap.GetSize().y; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(raster + size_t(y) * bitmap.GetBytesPerRow());
        std::fill(row, row + bitmap.GetSize().x, pixel);
    }
    bitmap.UnlockRaster();
}

} // namespace

TEST(PlanPutImagesTest, PiecesCoverTheAreaOnceAndFitTheRequestLimit) {
    struct Case {
        PixelRect area;
        size_t maxRequestBytes;
        size_t expectedPieces;
    };
    // A request costs 24 bytes plus 4 per pixel. The third case has room for 30 pixels: 100
    // columns make 4 strips, times 2 rows is 8. In the fourth a row takes 4096 bytes, so 255 fit
    // below 1 MiB and 768 rows need 4 pieces.
    const Case cases[] = {
        {{0, 0, 10, 10}, 1 << 20, 1},     // fits whole
        {{5, 7, 10, 10}, 24 + 40 * 3, 4}, // three rows a piece: 3 + 3 + 3 + 1
        {{0, 0, 100, 2}, 24 + 4 * 30, 8}, // a row is too long: strips of 30 columns
        {{0, 0, 1024, 768}, 16 << 20, 4}, // capped at 1 MiB: 255 rows a piece
        {{0, 0, 0, 10}, 1 << 20, 0},      // empty
        {{0, 0, 10, 10}, 20, 0},          // no room for a single pixel
    };
    for (const Case& c : cases) {
        std::vector<PixelRect> pieces = PlanPutImages(c.area, c.maxRequestBytes);
        EXPECT_EQ(pieces.size(), c.expectedPieces) << c.area.width << "x" << c.area.height;
        // One counter per pixel of the area, indexed from the area's own corner: a gap leaves 0,
        // an overlap gives 2.
        std::vector<int> covered(size_t(c.area.width * c.area.height), 0);
        for (const PixelRect& piece : pieces) {
            EXPECT_LE(24 + size_t(piece.width) * size_t(piece.height) * 4, c.maxRequestBytes);
            for (int y = piece.y; y < piece.y + piece.height; ++y) {
                for (int x = piece.x; x < piece.x + piece.width; ++x) {
                    ASSERT_GE(x, c.area.x);
                    ASSERT_LT(x, c.area.x + c.area.width);
                    ASSERT_GE(y, c.area.y);
                    ASSERT_LT(y, c.area.y + c.area.height);
                    ++covered[size_t((y - c.area.y) * c.area.width + (x - c.area.x))];
                }
            }
        }
        // The last case plans nothing for 100 real pixels, so their counters rightly stay 0.
        if (!pieces.empty()) {
            for (int count : covered)
                ASSERT_EQ(count, 1);
        }
    }
}

TEST_F(X11DisplayTest, PresentShowsTheBackBufferPixels) {
    // 1000 x 700 pixels need three PutImage requests, which must line up.
    const int width = 1000, height = 700;
    os::surface_id id = ShowSurface(os::Rect(0, 0, width - 1, height - 1));
    auto back = PatternBitmap(width, height);
    display->Present(id, back.get(), back->GetBounds());
    // The probe reads over another connection, so the image must have been handled by the server
    // first.
    display->Sync();
    std::vector<uint32_t> pixels = probe->GetPixels(WindowOf(id), 0, 0, width, height);
    ASSERT_EQ(pixels.size(), size_t(width * height));
    // At 4000 bytes a row the pieces are 262, 262 and 176 rows high; a wrong offset at a seam
    // shows here. The alpha byte is masked off before comparing.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(pixels[size_t(y * width + x)], PatternAt(x, y) & 0xffffff)
                << "at " << x << "," << y;
    }
}

TEST_F(X11DisplayTest, PresentCopiesOnlyTheDamagedRectangle) {
    // Placed away from the origin, so taking the damage for screen coordinates would miss the
    // expected pixels.
    os::surface_id id = ShowSurface(os::Rect(50, 60, 149, 139));
    os::Bitmap back(100, 80, os::CS_RGB32);
    Fill(back, 0xff204060);
    display->Present(id, &back, back.GetBounds());
    // Changes the whole bitmap, so anything copied beyond the damage would show the new colour.
    Fill(back, 0xffa0b0c0);
    // Partly outside the bitmap: clipped, not refused.
    display->Present(id, &back, os::Rect(90, 10, 120, 19));
    display->Sync();
    std::vector<uint32_t> pixels = probe->GetPixels(WindowOf(id), 0, 0, 100, 80);
    ASSERT_EQ(pixels.size(), 100u * 80u);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            // The damage runs to x = 120 but the bitmap ends at 99, leaving 10 columns by 10 rows.
            bool damaged = x >= 90 && y >= 10 && y <= 19;
            ASSERT_EQ(pixels[size_t(y * 100 + x)], damaged ? 0xa0b0c0u : 0x204060u)
                << "at " << x << "," << y;
        }
    }
}
