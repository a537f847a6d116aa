// The Applications place of the editors' file requesters: installed applications by name
// with their icons, and a choice that fills the row as `dawnrun add --desktop` does.
#include <filesystem>

#include "EditorHarness.h"
#include "desktop/DesktopWorld.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/ListViewIconRow.h"

namespace editors_test {
namespace {

// Builds a small tree of desktop entries and icons under home, then drives the real requester
// through clicks and compares what it lists and what ends up in the editor. SetUp() must finish
// before the requester first shows applications, since the folders are read once.
// OpenApplications() brings the requester to the place and hands it to Choose(), which turns a
// label into a screen position. Both hold the requester's lock while they look at its views and
// release it before clicking.
class ApplicationsPlaceTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::string data = home.string() + "/share";
        // The XDG folders all point below home, so applications installed on the machine running
        // the test cannot join the exact list compared later.
        environment.Set("XDG_DATA_DIRS", data);
        environment.Set("XDG_DATA_HOME", home.string() + "/own-share");
        environment.Set("XDG_CONFIG_HOME", home.string() + "/config");
        environment.Set("XDG_CONFIG_DIRS", home.string() + "/etc-xdg");
        environment.Set("XDG_CURRENT_DESKTOP", "Dawnrun");
        std::string apps = data + "/applications";
        std::filesystem::create_directories(apps);
        // The file is named differently from its Name, so the test can tell which of the two
        // labels the row. The quoted argument and %u exercise the splitting of Exec.
        WriteFile(apps + "/org.example.Browser.desktop",
                  "[Desktop Entry]\nType=Application\nName=Web Browser\nIcon=browser\n"
                  "Exec=/bin/sh -c \"exec true\" %u\n");
        WriteFile(apps + "/terminal.desktop",
                  "[Desktop Entry]\nType=Application\nName=Terminal\nIcon=terminal\n"
                  "Exec=/bin/true -e top\n");
        // NoDisplay=true must keep this entry out of the list, which is compared whole.
        WriteFile(apps + "/hidden.desktop",
                  "[Desktop Entry]\nType=Application\nName=Hidden\nNoDisplay=true\n"
                  "Exec=/bin/true\n");
        // No folder offers 16 pixels: the 24 pixel one forces scaling, while the scalable one
        // covers 16 through its range of 8 to 512.
        std::string theme = data + "/icons/hicolor";
        std::filesystem::create_directories(theme + "/24x24/apps");
        std::filesystem::create_directories(theme + "/scalable/apps");
        WriteFile(theme + "/index.theme",
                  "[Icon Theme]\nName=Hicolor\nDirectories=24x24/apps,scalable/apps\n"
                  "[24x24/apps]\nSize=24\n[scalable/apps]\nSize=48\nType=Scalable\n"
                  "MinSize=8\nMaxSize=512\n");
        std::filesystem::copy_file(DAWNRUN_SOURCE_DIR "/resources/icon24x24.png",
                                   theme + "/24x24/apps/browser.png");
        WriteFile(theme + "/scalable/apps/terminal.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
                  "<rect width='48' height='48' fill='#204080'/></svg>");
    }
    os::FileRequester* OpenApplications(ListEditor* editor) {
        Click(editor, "ButtonAdd");
        os::FileRequester* requester = LastRequester(editor);
        EXPECT_NE(requester, nullptr);
        requester->Lock();
        const os::Point at = requester->FindView("ButtonPlace0")->ConvertToScreen(os::Point(4, 4));
        requester->Unlock();
        display->Click(at);
        Idle();
        return requester;
    }
    // Chooses the row labelled `label` with a double click.
    void Choose(os::FileRequester* requester, const std::string& label) {
        requester->Lock();
        auto* list = dynamic_cast<os::ListView*>(requester->FindView("FileList"));
        // Stays -1 when no row matches; with equal labels the last one wins.
        int index = -1;
        for (int i = 0; i < list->GetRowCount(); ++i) {
            if (dynamic_cast<os::ListViewStringRow*>(list->GetRow(i))->GetString(0) == label)
                index = i;
        }
        const float rowHeight = list->GetRowHeight();
        // The first row starts one row height plus 4 below the list's top, and the half aims at a
        // row's middle: with rows 16 high, index 1 gives 2 + 16 + 2 + 24 = 44. No scroll offset is
        // added, so the row must be in view without scrolling.
        const os::Point at = list->ConvertToScreen(
            os::Point(30, 2 + rowHeight + 2 + rowHeight * (float(index) + 0.5f)));
        requester->Unlock();
        // Checked after Unlock(), because a failed ASSERT returns from here at once and would
        // otherwise leave the requester locked. It ends only this helper, not the calling test.
        ASSERT_GE(index, 0) << label;
        display->Click(at);
        display->Click(at);
        Idle();
    }

    ScopedEnvironment environment;
};

// One test: GIO reads the folders of applications once per process, so the folders of a
// second test would never be seen.
TEST_F(ApplicationsPlaceTest, ListsApplicationsWithIconsAndAChoiceFillsTheRowAsDesktopDoes) {
    auto* editor = Open(new QuickLaunchSettings());
    os::FileRequester* requester = OpenApplications(editor);
    requester->Lock();
    auto* list = dynamic_cast<os::ListView*>(requester->FindView("FileList"));
    std::vector<std::string> names;
    std::vector<os::Point> iconSizes;
    for (int i = 0; i < list->GetRowCount(); ++i) {
        auto* row = dynamic_cast<os::ListViewIconRow*>(list->GetRow(i));
        ASSERT_NE(row, nullptr);
        names.push_back(row->GetString(0).str());
        iconSizes.push_back(row->GetIcon() ? row->GetIcon()->GetSize() : os::Point(0, 0));
    }
    requester->Unlock();
    EXPECT_EQ(names, (std::vector<std::string>{"Terminal", "Web Browser"}));
    // The PNG scaled down to the rows' size, the SVG rendered at it.
    EXPECT_EQ(iconSizes, (std::vector<os::Point>{{16, 16}, {16, 16}}));

    Choose(requester, "Web Browser");
    EXPECT_EQ(Rows(editor),
              (std::vector<LaunchEntry>{{"Web Browser", "/bin/sh", "-c 'exec true'"}}));
    // The entry keeps its desktop ID and is started from its desktop entry; a typed name
    // and parameter win over the entry's name and follow its arguments, which makes it the
    // user's own command line.
    SetFields(editor, "My terminal", "-bg black");
    Choose(OpenApplications(editor), "Terminal");
    LaunchEntry browser{"Web Browser", "/bin/sh", "-c 'exec true'"};
    browser.options.desktopId = "org.example.Browser.desktop";
    EXPECT_EQ(
        FileList(ListKind::QuickLaunch),
        (std::vector<LaunchEntry>{browser, {"My terminal", "/bin/true", "-e top -bg black"}}));
    EXPECT_EQ(FieldText(editor, "TextAddApp"), "");
    EXPECT_EQ(editor->GetRequesterPath(), "/Applications/");
}

} // namespace
} // namespace editors_test
