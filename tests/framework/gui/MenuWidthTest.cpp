// Menus never grow wider than the screen: a label longer than that ends in an ellipsis, and
// the pop-up is painted like any other (a surface past the drawing limit stayed black).
#include "GuiTestSupport.h"

#include "graphics/Painter.h"
#include "graphics/TextFit.h"
#include "gui/Menu.h"
#include "gui/MenuWindow.h"

namespace os::test {
namespace {

// Wide letters, so that the whole label would be wider than a painter can draw.
String LongName(size_t characters) {
    return std::string(characters, 'W');
}

TEST_F(GuiTest, AMenuWithAnAbout2700CharacterLabelIsAsWideAsTheScreenAndPainted) {
    Menu menu({0, 0, 10, 10}, "", ITEMS_IN_COLUMN);
    menu.AddItem("Terminal", new Message(1));
    const String name = LongName(2750);
    ASSERT_GT(Painter::StringWidth(name, 12, false), float(Painter::MAX_TARGET_SIDE));
    menu.AddItem(name, new Message(2));
    menu.Open({0, 0});
    Idle();
    ASSERT_TRUE(menu.IsOpen());
    surface_id popup = menu.GetPopup()->GetSurface();
    Rect frame = display->GetSurfaceFrame(popup);
    EXPECT_EQ(frame.Width() + 1, float(HeadlessDisplay::DEFAULT_SCREEN_SIZE.x));
    std::unique_ptr<Bitmap> shot = display->Screenshot(popup);
    const uint32_t background = Pixel(get_default_color(COL_MENU_BACKGROUND));
    const int right = shot->GetSize().x - 1;
    // The far end of the label row: past the padding the menu's background, never black.
    EXPECT_EQ(PixelAt(*shot, right - 3, 10), background);
    EXPECT_EQ(PixelAt(*shot, right / 2, 2), background);
    // Text runs up to the padding, no further (inside the one-pixel border).
    int inked = 0;
    for (int y = 1; y < shot->GetSize().y - 1; ++y) {
        for (int x = right - int(MenuView::PADDING_X) + 1; x < right; ++x)
            inked += PixelAt(*shot, x, y) != background;
    }
    EXPECT_EQ(inked, 0);
    menu.Close();
    Idle();
}

std::unique_ptr<BitmapImage> SolidImage(int side, Color32_s colour) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < side * side; ++i)
        pixels.insert(pixels.end(), {colour.red, colour.green, colour.blue, 255});
    return std::make_unique<BitmapImage>(pixels.data(), IPoint(side, side), CS_RGBA32,
                                         BITMAP_DRAWABLE);
}

// An item's image fills a square as high as the text's line before the label, whatever its
// own size, and every label of the menu starts after that square. The pop-up draws its own
// copy: the item's image may go while the menu is open.
TEST_F(GuiTest, ItemImagesAreDrawnAtTheTextsHeightBeforeTheLabels) {
    const Color32_s red{200, 0, 0, 255};
    for (int factor : {1, 3}) {
        SCOPED_TRACE(factor);
        Menu menu({0, 0, 10, 10}, "", ITEMS_IN_COLUMN);
        const int side = menu.GetImageSize();
        ASSERT_GT(side, 4);
        auto image = SolidImage(side * factor, red);
        menu.AddItem("Terminal with a long name", new Message(1), "", image.get());
        menu.AddItem("Plain", new Message(2));
        menu.Open({0, 0});
        image.reset();
        Idle();
        ASSERT_TRUE(menu.IsOpen());
        std::unique_ptr<Bitmap> shot = display->Screenshot(menu.GetPopup()->GetSurface());
        const int left = int(MenuView::BORDER + MenuView::PADDING_X);
        const int top = int(MenuView::BORDER + MenuView::PADDING_Y);
        const uint32_t background = Pixel(get_default_color(COL_MENU_BACKGROUND));
        EXPECT_EQ(PixelAt(*shot, left, top), Pixel(red));
        EXPECT_EQ(PixelAt(*shot, left + side - 1, top + side - 1), Pixel(red));
        EXPECT_EQ(PixelAt(*shot, left + side, top + side / 2), background);
        EXPECT_EQ(PixelAt(*shot, left + side / 2, top + side), background);
        // The second row has no image, and its label starts where the first one's does.
        const int secondTop = top + side + 2 * int(MenuView::PADDING_Y);
        int inkedBefore = 0;
        for (int y = secondTop; y < secondTop + side; ++y) {
            for (int x = left; x < left + side + int(MenuView::IMAGE_GAP); ++x)
                inkedBefore += PixelAt(*shot, x, y) != background;
        }
        EXPECT_EQ(inkedBefore, 0);
        menu.Close();
        Idle();
    }
}

TEST(FitString, KeepsWhatFitsAndEndsTheRestInAnEllipsis) {
    const float size = 12;
    const String text = "Quick launch entry";
    const float whole = Painter::StringWidth(text, size, false);
    EXPECT_EQ(FitString(text, whole, size, false), text);
    EXPECT_EQ(FitString("", 0, size, false), "");
    EXPECT_EQ(FitString(text, 1, size, false), ""); // not even the ellipsis fits

    for (float room : {whole - 1, whole / 2, 20.0f}) {
        String cut = FitString(text, room, size, false);
        ASSERT_FALSE(cut.empty()) << room;
        EXPECT_LE(Painter::StringWidth(cut, size, false), room);
        EXPECT_TRUE(cut.str().ends_with(ELLIPSIS)) << cut.c_str();
        std::string start = cut.str().substr(0, cut.str().size() - std::string(ELLIPSIS).size());
        EXPECT_TRUE(text.str().starts_with(start)) << cut.c_str();
        EXPECT_FALSE(start.ends_with(" ")) << "blanks before the ellipsis are dropped";
        // One more character would not have fitted.
        String longer(text.str().substr(0, start.size() + 1) + ELLIPSIS);
        EXPECT_GT(Painter::StringWidth(longer, size, false), room) << cut.c_str();
    }
}

TEST(FitString, NeverCutsACharacterInHalf) {
    const String text = "Ünïcödé ünïcödé ünïcödé";
    for (float room = 10; room < Painter::StringWidth(text, 12, false); room += 7) {
        String cut = FitString(text, room, 12, false);
        const std::string& bytes = cut.str();
        // Valid UTF-8 throughout: every lead byte has its continuation bytes.
        for (size_t i = 0; i < bytes.size();) {
            auto lead = static_cast<unsigned char>(bytes[i]);
            size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            ASSERT_LE(i + length, bytes.size()) << bytes;
            for (size_t k = 1; k < length; ++k)
                ASSERT_EQ(static_cast<unsigned char>(bytes[i + k]) & 0xc0, 0x80) << bytes;
            i += length;
        }
    }
}

} // namespace
} // namespace os::test
