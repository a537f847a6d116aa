// Editors beside other writers: an open editor follows its file, its commands apply to the
// list as the file holds it, and nothing it could not read, or does not show, is lost.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "EditorHarness.h"
#include "cli/CliRunner.h"
#include "launch/ListChange.h"

namespace editors_test {
namespace {

namespace fs = std::filesystem;

class EditorSharing : public EditorTest {
protected:
    template <class Editor> Following<Editor>* OpenFollowing() {
        return Open(new Following<Editor>());
    }
    std::vector<std::string> CopiesOf(const char* prefix) const {
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(home / "Settings/Dawnrun")) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                copies.push_back(entry.path());
        }
        return copies;
    }
};

TEST_F(EditorSharing, CliEditsShowInTheOpenEditorAndSurviveItsClosing) {
    SaveList(ListKind::QuickLaunch, Entries({"A", "B", "C"}));
    Latch gone;
    auto* editor = Open(new Watched<Following<QuickLaunchSettings>>(&gone));
    ASSERT_EQ(RunCliHere({"remove", "quick", "0"}).status, 0);
    ASSERT_EQ(RunCliHere({"add", "quick", "D", "/bin/D", "-D"}).status, 0);
    EXPECT_TRUE(editor->WaitForRows(Entries({"B", "C", "D"})));
    // A command applies to the list as it is now, whatever the table showed.
    Select(editor, {0});
    Command(editor, ListEditor::ID_MOVE_DOWN);
    EXPECT_EQ(FileList(ListKind::QuickLaunch), Entries({"C", "B", "D"}));
    ASSERT_EQ(RunCliHere({"add", "quick", "E", "/bin/E", "-E"}).status, 0);
    display->RequestClose(editor->GetSurface());
    ASSERT_TRUE(gone.Wait());
    EXPECT_EQ(FileList(ListKind::QuickLaunch), Entries({"C", "B", "D", "E"}));
}

TEST_F(EditorSharing, TwoEditorsOfOneListLoseNothingOfEachOther) {
    SaveList(ListKind::Startup, Entries({"A", "B", "C"}));
    auto* first = OpenFollowing<DawnrunSettings>();
    auto* second = OpenFollowing<DawnrunSettings>();
    Select(second, {2}); // C, whether or not the table has followed the first one yet
    Select(first, {0});
    Command(first, ListEditor::ID_REMOVE_ENTRY);
    Command(second, ListEditor::ID_REMOVE_ENTRY);
    SetFields(first, "Delay", "2");
    Command(first, ListEditor::ID_ADD_ENTRY);
    const std::vector<LaunchEntry> expected{Entries({"B"})[0], {"Delay", "", "2"}};
    EXPECT_EQ(FileList(ListKind::Startup), expected);
    EXPECT_TRUE(second->WaitForRows(expected));
    EXPECT_TRUE(first->WaitForRows(expected));
}

TEST_F(EditorSharing, AListTheEditorCouldNotReadIsNeverSavedOver) {
    // A FIFO or a folder in the list's place cannot be read; the editor shows nothing, and
    // once a real list is back its commands apply to that list.
    const fs::path list = FilePath(ListKind::Startup);
    fs::create_directories(list.parent_path());
    for (const char* what : {"fifo", "folder"}) {
        if (std::string(what) == "fifo")
            ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
        else
            fs::create_directory(list);
        auto* editor = OpenFollowing<DawnrunSettings>();
        EXPECT_TRUE(Rows(editor).empty()) << what;
        SetFields(editor, "Delay", "1");
        Command(editor, ListEditor::ID_ADD_ENTRY);
        EXPECT_FALSE(fs::is_regular_file(list)) << what << " was saved over";
        EXPECT_EQ(FieldText(editor, "TextAddApp"), "Delay") << "kept for another try";
        fs::remove(list);
        SaveList(ListKind::Startup, Entries({"A", "B", "C", "D", "E"}));
        EXPECT_TRUE(editor->WaitForRows(Entries({"A", "B", "C", "D", "E"}))) << what;
        Command(editor, ListEditor::ID_ADD_ENTRY);
        std::vector<LaunchEntry> expected = Entries({"A", "B", "C", "D", "E"});
        expected.push_back({"Delay", "", "1"});
        EXPECT_EQ(FileList(ListKind::Startup), expected) << what;
        editor->Quit();
        fs::remove(list);
    }
}

TEST_F(EditorSharing, ADamagedListRestoredWhileTheEditorIsOpenIsKept) {
    const fs::path list = FilePath(ListKind::QuickLaunch);
    fs::create_directories(list.parent_path());
    std::ofstream(list) << "not a settings file";
    Latch gone;
    auto* editor = Open(new Watched<Following<QuickLaunchSettings>>(&gone));
    EXPECT_TRUE(Rows(editor).empty());
    // The user puts the good list back, saved atomically as every writer does.
    SaveList(ListKind::QuickLaunch, Entries({"A", "B"}));
    EXPECT_TRUE(editor->WaitForRows(Entries({"A", "B"})));
    display->RequestClose(editor->GetSurface());
    ASSERT_TRUE(gone.Wait());
    EXPECT_EQ(FileList(ListKind::QuickLaunch), Entries({"A", "B"}));
    EXPECT_TRUE(CopiesOf("QuickLaunch.damaged-").empty()) << "nothing was damaged any more";
}

TEST_F(EditorSharing, EntriesTheEditorDoesNotShowAreKeptInACopy) {
    // Keys 0, 1 and 3: the editor shows two rows; key 3 must survive its saves.
    std::vector<LaunchEntry> entries = Entries({"A", "B", "", "D"});
    SaveList(ListKind::Startup, entries);
    auto* editor = OpenFollowing<DawnrunSettings>();
    EXPECT_EQ(Rows(editor), Entries({"A", "B"}));
    Select(editor, {0});
    Command(editor, ListEditor::ID_REMOVE_ENTRY);
    EXPECT_EQ(FileList(ListKind::Startup), Entries({"B"}));
    const std::vector<std::string> copies = CopiesOf("Dawnrun.unlisted-");
    ASSERT_EQ(copies.size(), 1u);
    ListFile copy = ListFile::LoadPath(copies[0]);
    EXPECT_EQ(copy.Get(3), Entries({"D"})[0]);
    EXPECT_EQ(copy.Walk(), Entries({"A", "B"}));
    Select(editor, {0});
    Command(editor, ListEditor::ID_REMOVE_ENTRY);
    EXPECT_EQ(CopiesOf("Dawnrun.unlisted-").size(), 1u) << "one copy, made before the first save";
}

TEST_F(EditorSharing, AnUntouchedEditorLeavesAThousandAndOneEntries) {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < 1001; ++i)
        entries.push_back({os::String::Format("P%d", i), "/bin/true", ""});
    SaveList(ListKind::QuickLaunch, entries);
    Latch gone;
    auto* editor = Open(new Watched<QuickLaunchSettings>(&gone));
    display->RequestClose(editor->GetSurface());
    ASSERT_TRUE(gone.Wait());
    EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).GetKeys().size(), 1001u);
}

} // namespace
} // namespace editors_test
