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
