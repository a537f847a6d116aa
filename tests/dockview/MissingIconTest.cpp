// A plug-in file whose icon cannot be read: without an archive the view has no icon but
// keeps its place, band and menus; with a damaged one attaching reports the damage and the
// menus still work.
#include <fstream>

#include "dockview/Commands.h"
#include "dockview/ViewHarness.h"
#include "storage/Resources.h"

namespace {

class WithoutIcon : public harness::ViewOnWindow {
protected:
    os::String PluginFile() const override { return "/bin/true"; }
};

TEST_F(WithoutIcon, KeepsItsPlaceAndItsMenus) {
    EXPECT_EQ(view->GetPreferredSize(false), os::Point(24, 24));
    OnWindow([&] {
        view->MouseMove(os::Point(3, 3), 2, 0, nullptr);
        view->MouseMove(os::Point(3, 3), 0, 0, nullptr); // no icon to highlight
        view->MouseDown(os::Point(3, 3), 2);
    });
    EXPECT_TRUE(view->GetMainMenu()->IsOpen());
}

class DamagedIcon : public harness::ViewOnWindow {
protected:
    void SetUp() override {
        // An archive that claims more bytes than the file has.
        std::vector<uint8_t> archive = os::build_resource_archive({{"icon24x24.png", {1, 2, 3}}});
        std::ofstream(file.path + "/damaged.so", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()) + 1, long(archive.size() - 1));
        harness::ViewOnWindow::SetUp();
    }
    os::String PluginFile() const override { return file.path + "/damaged.so"; }
    // Onto the top view, as the Dock attaches views: the lock is the caller's, so the
    // exception leaves it as it was.
    void Attach() override { EXPECT_THROW(window->GetTopView()->AddChild(view), os::DamagedData); }
    testhome::TempFolder file;
};

TEST_F(DamagedIcon, AttachReportsTheDamageAndTheMenusStillReachTheView) {
    testhome::WriteList(ListKind::QuickLaunch,
                        {testhome::ShellEntry("Mark", "touch " + testhome::Home() / "mark")});
    OnWindow([&] {
        os::Message reload(ID_FORCE_RELOAD);
        view->HandleMessage(&reload);
    });
    OnWindow([&] {
        os::Menu* menu = view->GetQuickMenu();
        ASSERT_EQ(menu->GetItemCount(), 1);
        menu->Choose(menu->GetItemAt(0));
    });
    EXPECT_TRUE(testhome::WaitForFile(testhome::Home() / "mark"));
}

// A whole archive whose icon is not a PNG: the image decodes to nothing, and the view keeps
// the icon's size, so it stays on the strip with its menus.
class UndecodableIcon : public harness::ViewOnWindow {
protected:
    void SetUp() override {
        std::vector<uint8_t> archive =
            os::build_resource_archive({{"icon24x24.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'}}});
        std::ofstream(file.path + "/garbled.so", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), long(archive.size()));
        harness::ViewOnWindow::SetUp();
    }
    os::String PluginFile() const override { return file.path + "/garbled.so"; }
    testhome::TempFolder file;
};

TEST_F(UndecodableIcon, KeepsTheIconsSize) {
    EXPECT_EQ(view->GetPreferredSize(true), os::Point(24, 24));
    EXPECT_EQ(view->GetPreferredSize(false), os::Point(24, 24));
}

} // namespace
