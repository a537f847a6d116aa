// The quick-launch menu shows each entry with its icon, made at the menu's text height: the
// one the icon theme has under the program's name (or the desktop entry's Icon, see
// EntryIconTest), none where there is none.
#include <filesystem>

#include "dockview/ViewHarness.h"
#include "launch/ListFile.h"

namespace {

using testhome::Home;

class QuickMenuIcons : public harness::ViewOnWindow {
protected:
    void SetUp() override {
        harness::ViewOnWindow::SetUp();
        // In ~/.icons, a folder of the icon search that needs no theme.
        std::filesystem::create_directories(Home() / ".icons");
        std::filesystem::copy_file(std::string(DAWNRUN_SOURCE_DIR) + "/resources/icon48x48.png",
                                   Home() / ".icons/dawnrun-test-tool.png",
                                   std::filesystem::copy_options::overwrite_existing);
        SaveList(ListKind::QuickLaunch, {{"Tool", "/opt/tools/dawnrun-test-tool", "--x"},
                                         {"Plain", "/opt/tools/dawnrun-no-icon", ""}});
        // As the list's file watch has the view do, but now.
        OnWindow([&] { view->SetQuickMenu(); });
    }
    void TearDown() override {
        harness::ViewOnWindow::TearDown();
        std::filesystem::remove(Home() / ".icons/dawnrun-test-tool.png");
    }
};

TEST_F(QuickMenuIcons, EachEntryHasItsProgramsIconAtTheTextHeight) {
    os::Menu* menu = view->GetQuickMenu();
    ASSERT_EQ(menu->GetItemCount(), 2);
    os::Image* image = menu->GetItemAt(0)->GetImage();
    ASSERT_NE(image, nullptr);
    const float side = float(menu->GetImageSize());
    EXPECT_EQ(image->GetSize(), os::Point(side, side));
    EXPECT_EQ(menu->GetItemAt(1)->GetImage(), nullptr);
}

} // namespace
