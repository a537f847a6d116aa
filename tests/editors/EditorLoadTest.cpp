// Opening an editor: its window, its arrangement and the rows read from the list file.
#include <sys/stat.h>

#include <fstream>

#include "EditorHarness.h"
#include "gui/layout/LayoutView.h"

namespace editors_test {
namespace {

using os::Rect;

// Opens editors on prepared list files and checks what the window shows before any editing
// command. The first tests compare the table with the file: none, damaged, too long, or with a gap
// in it. The layout tests then read the frames of the named views, measure the gaps between them
// at two window sizes, and save pictures of the editors and the file requester in the build
// folder.
TEST_F(EditorTest, NoFileGivesAnEmptyTable) {
    auto* editor = Open(new DawnrunSettings());
    EXPECT_TRUE(Rows(editor).empty());
    // This is the starting value even where no such folder exists; the requester then opens in the
    // home folder.
    EXPECT_EQ(editor->GetRequesterPath(), "/Applications/");
    EXPECT_EQ(LastRequester(editor), nullptr);
}

TEST_F(EditorTest, TheListEndsAtTheFirstEmptyName) {
    std::vector<LaunchEntry> entries = Entries({"A", "B", "C", "", "E", "F"});
    // The fourth entry has a path and a parameter, so it is the empty name alone that ends the
    // list. E and F are in the file but are not shown.
    entries[3].path = "/bin/orphan";
    SaveList(ListKind::Startup, entries);
    auto* editor = Open(new DawnrunSettings());
    EXPECT_EQ(Rows(editor), Entries({"A", "B", "C"}));
}

// The file holds P0 to P1000, one more than is read. The last row being P999 shows that the
// surplus is cut from the end.
TEST_F(EditorTest, AtMostAThousandRowsAreRead) {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < 1001; ++i)
        entries.push_back({os::String::Format("P%d", i), "/bin/true", ""});
    SaveList(ListKind::QuickLaunch, entries);
    auto* editor = Open(new QuickLaunchSettings());
    const std::vector<LaunchEntry> rows = Rows(editor);
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows.back().name, "P999");
}

TEST_F(EditorTest, APauseEntryShowsAsDelayWithItsSeconds) {
    SaveList(ListKind::Startup, {{"Terminal", "/usr/bin/xterm", ""}, {"Delay", "", "5"}});
    auto* editor = Open(new DawnrunSettings());
    const std::vector<LaunchEntry> rows = Rows(editor);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (LaunchEntry{"Delay", "", "5"}));
}

TEST_F(EditorTest, ADamagedFileGivesAnEmptyTable) {
    // No list has been saved in this fresh home, so the folder must be made before the file can be
    // written.
    std::filesystem::create_directories(FilePath(ListKind::Startup).parent_path());
    std::ofstream(FilePath(ListKind::Startup)) << "not a settings file";
    auto* editor = Open(new DawnrunSettings());
    EXPECT_TRUE(Rows(editor).empty());
}

// The two lists differ in length and names, so an editor that read the other one's file would be
// caught.
TEST_F(EditorTest, BothEditorsHaveTheirNameTitleAndList) {
    SaveList(ListKind::Startup, Entries({"S"}));
    SaveList(ListKind::QuickLaunch, Entries({"Q1", "Q2"}));
    auto* startup = Open(new DawnrunSettings());
    auto* quick = Open(new QuickLaunchSettings());
    EXPECT_EQ(startup->GetName(), "dawnrun_settings");
    EXPECT_EQ(startup->GetTitle(), "Dawnrun Settings");
    EXPECT_EQ(quick->GetName(), "quicklaunch_settings");
    EXPECT_EQ(quick->GetTitle(), "Quick Launch Settings");
    EXPECT_EQ(Rows(startup), Entries({"S"}));
    EXPECT_EQ(Rows(quick), Entries({"Q1", "Q2"}));
    EXPECT_EQ(startup->GetFrame().Width(), 500);
    EXPECT_EQ(startup->GetFrame().Height(), 300);
    os::LooperLock locked(quick); // also when an assertion below returns early
    auto* list = quick->GetListView();
    ASSERT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetColumnTitle(0), "Name");
    EXPECT_EQ(list->GetColumnWidth(0), 100);
    EXPECT_EQ(list->GetColumnTitle(1), "Path");
    EXPECT_EQ(list->GetColumnWidth(1), 250);
    EXPECT_EQ(list->GetColumnTitle(2), "Parameter");
    EXPECT_EQ(list->GetColumnWidth(2), 10);
}

// The arrangement: a 3-pixel margin, the table with the button column at its right, the
// fixed gaps of that column, and the row of fields 3 pixels below the table.
class EditorLayout : public EditorTest {
protected:
    // A view that is not found gives a default frame, so a wrong name shows up as failed
    // comparisons instead of a crash. The frames are compared directly with each other, which
    // needs the views to share one coordinate space.
    Rect FrameOf(ListEditor* editor, const char* name) {
        editor->Lock();
        os::View* view = editor->FindView(name);
        const Rect frame = view != nullptr ? view->GetFrame() : Rect();
        editor->Unlock();
        return frame;
    }
    // Edges belong to the view, so the free pixels between two views are the second one's start
    // minus the first one's end minus 1: a bottom at 40 and a top at 46 leave 46 - 40 - 1 = 5. The
    // checks use only such distances and the window's bounds, so they hold at any size tried here.
    void CheckArrangement(ListEditor* editor) {
        editor->Lock();
        const Rect bounds = editor->GetBounds();
        editor->Unlock();
        const Rect list = FrameOf(editor, "LaunchList");
        const Rect up = FrameOf(editor, "ButtonUp");
        const Rect down = FrameOf(editor, "ButtonDown");
        const Rect remove = FrameOf(editor, "ButtonRemove");
        const Rect name = FrameOf(editor, "TextAddApp");
        const Rect parameter = FrameOf(editor, "TextAddParm");
        const Rect nameLabel = FrameOf(editor, "StringAddApp");
        const Rect add = FrameOf(editor, "ButtonAdd");
        EXPECT_EQ(list.left, 3);
        EXPECT_EQ(list.top, 3);
        EXPECT_GT(list.Width(), 5 * up.Width()); // the table takes most of the room
        EXPECT_GE(up.left, list.right + 1 + 3);  // the column's left border
        EXPECT_EQ(up.right, bounds.right - 3);
        EXPECT_EQ(down.top - up.bottom - 1, 5);
        EXPECT_EQ(remove.top - down.bottom - 1, 25);
        // A lower bound only: the buttons may sit further down, but never closer to the table's
        // top edge.
        EXPECT_GE(up.top - list.top, 50);
        EXPECT_EQ(name.top, list.bottom + 1 + 3);
        EXPECT_EQ(parameter.top - name.bottom - 1, 5);
        // Together with the table's top this ties the arrangement to both ends of the window, so
        // extra height has to go to the table or the fields.
        EXPECT_EQ(parameter.bottom, bounds.bottom - 3);
        EXPECT_LT(nameLabel.right, name.left);
        EXPECT_EQ(add.left - name.right - 1, 30);
        // The 50 pixels lie inside the margin: with a right edge at 500 the button must end at
        // 447.
        EXPECT_EQ(bounds.right - 3 - add.right, 50);
    }
    void Screenshot(ListEditor* editor, const char* file) {
        const std::string folder = std::string(DAWNRUN_BUILD_DIR) + "/screenshots";
        // The result is not looked at because the folder may be there from another test; if it
        // could not be made, writing the picture fails and is reported. Only the last level is
        // created.
        mkdir(folder.c_str(), 0777);
        Idle();
        EXPECT_EQ(display->WriteScreenshot(editor->GetSurface(), folder + "/" + file), os::OK);
    }
};

TEST_F(EditorLayout, TheArrangementHoldsAtTheDefaultSizeAndLarger) {
    SaveList(ListKind::Startup, {{"Terminal", "/usr/bin/xterm", "-bg black"},
                                 {"Delay", "", "5"},
                                 {"Editor", "/usr/bin/gedit", ""}});
    auto* editor = Open(new DawnrunSettings());
    Select(editor, {0});
    CheckArrangement(editor);
    Screenshot(editor, "startup_editor.png");
    // The same checks run again after this, so positions fixed for the default size would fail.
    editor->ResizeTo(799, 549);
    Idle();
    CheckArrangement(editor);
    Screenshot(editor, "startup_editor_large.png");
}

TEST_F(EditorLayout, TheQuickLaunchEditorAndItsRequester) {
    SaveList(ListKind::QuickLaunch, Entries({"xterm", "firefox"}));
    auto* editor = Open(new QuickLaunchSettings());
    CheckArrangement(editor);
    Screenshot(editor, "quicklaunch_editor.png");
    SetFields(editor, "Shell", "");
    // Two rows are below the limit of ten, so this opens the requester and not the alert.
    Click(editor, "ButtonAdd");
    os::FileRequester* requester = LastRequester(editor);
    ASSERT_NE(requester, nullptr);
    Idle();
    const std::string folder = std::string(DAWNRUN_BUILD_DIR) + "/screenshots";
    EXPECT_EQ(display->WriteScreenshot(requester->GetSurface(), folder + "/file_requester.png"),
              os::OK);
    requester->ResizeTo(699, 499);
    Idle();
    EXPECT_EQ(
        display->WriteScreenshot(requester->GetSurface(), folder + "/file_requester_large.png"),
        os::OK);
}

} // namespace
} // namespace editors_test
