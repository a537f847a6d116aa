// The editors' commands, checked in the list file: moving, removing, adding through the
// file requester or as a pause, the quick-launch limit, and what closing leaves.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "EditorHarness.h"
#include "gui/widgets/Alert.h"
#include "launch/TestSupport.h"

namespace editors_test {
namespace {

namespace fs = std::filesystem;

// Drives the startup and quick-launch editors on the headless display and checks that the table in
// the window and the list on disk agree after a command. A test first saves a list, then opens an
// editor on it and sends command codes, mouse clicks or a made-up requester reply. The harness
// waits for the desktop to go idle after each of these, so the checks that follow see the finished
// result. Whether a command wrote the file at all is judged by comparing the file's inode from
// before and after.
class EditorCommands : public EditorTest {
protected:
    // Each name also yields a path and a parameter ("A" gives "/bin/A" and "-A"), so a comparison
    // notices fields that were swapped or lost as well as rows out of order. The list is saved
    // before the editor is made. An editor still open at the end is ended by TearDown.
    DawnrunSettings* OpenStartup(std::initializer_list<const char*> names) {
        SaveList(ListKind::Startup, Entries(names));
        return Open(new DawnrunSettings());
    }
    // Rows are named P0, P1 and so on; 0 saves a list without entries. Ten is the limit under
    // test, so callers pass 9 or 10 to stand just below it or on it.
    QuickLaunchSettings* OpenQuick(int rows) {
        std::vector<LaunchEntry> entries;
        for (int i = 0; i < rows; ++i)
            entries.push_back({os::String::Format("P%d", i), "/bin/true", ""});
        SaveList(ListKind::QuickLaunch, entries);
        return Open(new QuickLaunchSettings());
    }
    // Every save replaces the file by rename, so a file not written keeps its inode.
    ino_t Inode(ListKind kind) const {
        // The new file exists beside the old one until the rename, so one save is sure to change
        // the number. After a further save the freed number may come back, so take the value right
        // before the command under test.
        struct stat info {};
        stat(FilePath(kind).c_str(), &info);
        return info.st_ino;
    }
};

TEST_F(EditorCommands, MovingTheSelectedRow) {
    struct Case {
        int selected;
        int32_t command;
        std::initializer_list<const char*> result;
    };
    // Rows count from 0, and -1 stands for no selection. The middle row can go both ways; the
    // first row cannot go up, the last cannot go down, and without a selection neither command
    // does anything.
    const Case cases[] = {
        {1, ListEditor::ID_MOVE_UP, {"B", "A", "C"}},
        {1, ListEditor::ID_MOVE_DOWN, {"A", "C", "B"}},
        {0, ListEditor::ID_MOVE_UP, {"A", "B", "C"}},
        {2, ListEditor::ID_MOVE_DOWN, {"A", "B", "C"}},
        {-1, ListEditor::ID_MOVE_UP, {"A", "B", "C"}},
        {-1, ListEditor::ID_MOVE_DOWN, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        auto* editor = OpenStartup({"A", "B", "C"});
        if (c.selected >= 0)
            Select(editor, {c.selected});
        // Taken after the editor is open and the row selected, so a changed inode can only come
        // from the command.
        const ino_t before = Inode(ListKind::Startup);
        Command(editor, c.command);
        EXPECT_EQ(Rows(editor), Entries(c.result)) << c.selected << " " << c.command;
        EXPECT_EQ(FileList(ListKind::Startup), Entries(c.result));
        // Worked out from the expected order: "B A C" differs from "A B C", so a new file must
        // appear, while the cases at the edges expect the old file to stay.
        const bool moved = Entries(c.result) != Entries({"A", "B", "C"});
        EXPECT_EQ(Inode(ListKind::Startup) != before, moved) << "only a change is saved";
        // The next case saves the same list file again, so this editor has to go first.
        editor->Quit();
    }
}

// The selected numbers refer to the order left by the step before: C goes up from row 2, A goes
// down from row 0, and row 1 of "C A B" is then A, which is removed.
TEST_F(EditorCommands, TheButtonsSendTheirCommands) {
    auto* editor = OpenStartup({"A", "B", "C"});
    Select(editor, {2});
    Click(editor, "ButtonUp");
    EXPECT_EQ(FileList(ListKind::Startup), Entries({"A", "C", "B"}));
    Select(editor, {0});
    Click(editor, "ButtonDown");
    EXPECT_EQ(FileList(ListKind::Startup), Entries({"C", "A", "B"}));
    Select(editor, {1});
    Click(editor, "ButtonRemove");
    EXPECT_EQ(FileList(ListKind::Startup), Entries({"C", "B"}));
}

TEST_F(EditorCommands, RemoveTakesOnlyTheRowSelectedLast) {
    auto* editor = OpenStartup({"A", "B", "C", "D"});
    // Select adds these rows one after the other, so three are selected and row 1 is the latest.
    // It is neither the lowest nor the highest number, so removing by position among the selected
    // rows would take A or D instead of B.
    Select(editor, {0, 3, 1});
    Command(editor, ListEditor::ID_REMOVE_ENTRY);
    EXPECT_EQ(FileList(ListKind::Startup), Entries({"A", "C", "D"}));
    // An empty list of rows still clears the selection, which is what the second removal needs.
    Select(editor, {});
    const ino_t before = Inode(ListKind::Startup);
    Command(editor, ListEditor::ID_REMOVE_ENTRY);
    EXPECT_EQ(Inode(ListKind::Startup), before) << "nothing to remove, nothing written";
    EXPECT_EQ(FileList(ListKind::Startup), Entries({"A", "C", "D"}));
}

TEST_F(EditorCommands, RemovingTheOnlyRowLeavesAnEmptyList) {
    auto* editor = OpenStartup({"A"});
    Select(editor, {0});
    Command(editor, ListEditor::ID_REMOVE_ENTRY);
    EXPECT_TRUE(Rows(editor).empty());
    EXPECT_TRUE(FileList(ListKind::Startup).empty());
    // Walking the list stops at the first gap, so an entry left behind under a later key would not
    // show in FileList. The keys themselves prove that nothing remains.
    EXPECT_TRUE(ListFile::Load(ListKind::Startup).GetKeys().empty());
}

TEST_F(EditorCommands, DelayAddsAPauseWithoutARequester) {
    auto* editor = OpenStartup({"A"});
    SetFields(editor, "Delay", "5");
    Click(editor, "ButtonAdd");
    EXPECT_EQ(LastRequester(editor), nullptr);
    EXPECT_EQ(CountWindows("file_requester"), 0);
    // A pause is an ordinary entry with the name "Delay", an empty path and its seconds in the
    // parameter.
    const std::vector<LaunchEntry> expected{Entries({"A"})[0], {"Delay", "", "5"}};
    EXPECT_EQ(FileList(ListKind::Startup), expected);
    // Both fields are emptied once the entry has been added.
    EXPECT_EQ(FieldText(editor, "TextAddApp"), "");
    EXPECT_EQ(FieldText(editor, "TextAddParm"), "");
    // Only the exact word: in lower case it is a program's name.
    SetFields(editor, "delay", "5");
    Command(editor, ListEditor::ID_ADD_ENTRY);
    EXPECT_NE(LastRequester(editor), nullptr);
    // The two rows are A and the earlier pause; opening a requester adds nothing until a file is
    // chosen.
    EXPECT_EQ(Rows(editor).size(), 2u);
}

// Here "Delay" is a program name like any other, so the command asks for a file and the table
// stays empty.
TEST_F(EditorCommands, TheQuickLaunchEditorKnowsNoDelay) {
    auto* editor = OpenQuick(0);
    SetFields(editor, "Delay", "5");
    Command(editor, ListEditor::ID_ADD_ENTRY);
    EXPECT_NE(LastRequester(editor), nullptr);
    EXPECT_TRUE(Rows(editor).empty());
}

TEST_F(EditorCommands, AFileChosenInTheRequesterIsAdded) {
    auto* editor = OpenStartup({"A"});
    const fs::path program = home / "tool";
    std::ofstream(program) << "#!/bin/sh\n";
    // The name may still be empty when the requester opens; it is needed only when the reply
    // arrives.
    SetFields(editor, "", "");
    Click(editor, "ButtonAdd");
    os::FileRequester* requester = LastRequester(editor);
    ASSERT_NE(requester, nullptr);
    EXPECT_TRUE(display->IsShown(requester->GetSurface()));
    EXPECT_EQ(requester->GetFolder(), home.string()); // no /Applications here
    EXPECT_TRUE(FileList(ListKind::Startup) == Entries({"A"}));
    // The name typed while the requester is open is the one used.
    SetFields(editor, "Tool", "--fast");
    // The lock covers moving to the file and finding the button's place on the screen. It is given
    // back before the click, as the harness does for the editor's own buttons.
    requester->Lock();
    requester->GoTo(program.string());
    os::View* ok = requester->FindView("ButtonOk");
    const os::Point screen = ok->ConvertToScreen(os::Point(4, 4));
    requester->Unlock();
    display->Click(screen);
    // The click passes through the requester and then the editor, so both must settle before the
    // rows are read.
    Idle();
    const std::vector<LaunchEntry> expected{Entries({"A"})[0],
                                            {"Tool", program.string(), "--fast"}};
    EXPECT_EQ(Rows(editor), expected);
    EXPECT_EQ(FileList(ListKind::Startup), expected);
    EXPECT_EQ(editor->GetRequesterPath(), program.string());
    EXPECT_EQ(FieldText(editor, "TextAddApp"), "");
    // This goes through the pointer taken earlier, so it relies on the requester being hidden and
    // not deleted after a choice.
    EXPECT_FALSE(display->IsShown(requester->GetSurface()));
}

TEST_F(EditorCommands, TheNextRequesterStartsAtTheFileAddedLast) {
    auto* editor = OpenStartup({});
    const fs::path program = home / "bin" / "tool";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "x";
    SetFields(editor, "Tool", "");
    // The reply is posted straight to the editor, so the file counts as added last without any
    // requester having been open.
    Reply(editor, program.c_str());
    Command(editor, ListEditor::ID_ADD_ENTRY);
    os::FileRequester* requester = LastRequester(editor);
    ASSERT_NE(requester, nullptr);
    // Held to the end of the test, also when an assertion returns early, because the folder, the
    // list and its row are all read from the requester's window.
    os::LooperLock locked(requester);
    EXPECT_EQ(requester->GetFolder(), program.parent_path().string());
    auto* list = dynamic_cast<os::ListView*>(requester->FindView("FileList"));
    const int selected = list->GetLastSelected();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(dynamic_cast<os::ListViewStringRow*>(list->GetRow(selected))->GetString(0), "tool");
}

TEST_F(EditorCommands, AReplyWithAnEmptyNameAddsNothing) {
    auto* editor = OpenStartup({"A"});
    SetFields(editor, "", "kept");
    const ino_t before = Inode(ListKind::Startup);
    Reply(editor, "/usr/bin/env");
    EXPECT_EQ(Rows(editor), Entries({"A"}));
    EXPECT_EQ(Inode(ListKind::Startup), before);
    // A refused reply does not move the starting place either; only a file really added does, as
    // the requester tests above show.
    EXPECT_EQ(editor->GetRequesterPath(), "/Applications/");
    EXPECT_EQ(FieldText(editor, "TextAddParm"), "kept");
}

// With ten rows the limit is checked before a requester opens, so the user does not choose a file
// in vain.
TEST_F(EditorCommands, TenQuickLaunchRowsShowTheAlertInstead) {
    auto* editor = OpenQuick(10);
    const ino_t before = Inode(ListKind::QuickLaunch);
    SetFields(editor, "Eleventh", "");
    Click(editor, "ButtonAdd");
    EXPECT_EQ(LastRequester(editor), nullptr);
    EXPECT_EQ(CountWindows("file_requester"), 0);
    auto* alert = dynamic_cast<os::Alert*>(os::Desktop::Get().FindWindow("alert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetTitle(), "Quick Launch");
    EXPECT_EQ(alert->GetText(), "You can only add 10 programs.");
    EXPECT_EQ(alert->GetButtonCount(), 1);
    const std::string folder = std::string(DAWNRUN_BUILD_DIR) + "/screenshots";
    fs::create_directories(folder);
    EXPECT_EQ(display->WriteScreenshot(alert->GetSurface(), folder + "/limit_alert.png"), os::OK);
    EXPECT_EQ(Rows(editor).size(), 10u);
    EXPECT_EQ(Inode(ListKind::QuickLaunch), before) << "nothing changed, nothing written";
}

// Both requesters open while there are nine rows, so the check made on opening passes twice. The
// first reply fills the tenth place, and the second must be stopped by another check when it
// arrives.
TEST_F(EditorCommands, AtNineRowsASecondRequesterShowsTheLimitAndAddsNothing) {
    auto* editor = OpenQuick(9);
    Command(editor, ListEditor::ID_ADD_ENTRY);
    os::FileRequester* first = LastRequester(editor);
    Command(editor, ListEditor::ID_ADD_ENTRY);
    os::FileRequester* second = LastRequester(editor);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(CountWindows("file_requester"), 2);
    SetFields(editor, "Tenth", "");
    Reply(editor, "/bin/ten");
    EXPECT_EQ(CountWindows("alert"), 0);
    SetFields(editor, "Eleventh", "");
    Reply(editor, "/bin/eleven");
    const std::vector<LaunchEntry> rows = FileList(ListKind::QuickLaunch);
    ASSERT_EQ(rows.size(), 10u);
    // P0 to P8 hold places 0 to 8, so the tenth program is at index 9.
    EXPECT_EQ(rows[9], (LaunchEntry{"Tenth", "/bin/ten", ""}));
    EXPECT_EQ(Rows(editor), rows);
    auto* alert = dynamic_cast<os::Alert*>(os::Desktop::Get().FindWindow("alert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetText(), "You can only add 10 programs.");
    EXPECT_EQ(FieldText(editor, "TextAddApp"), "Eleventh") << "kept for another list";
}

TEST_F(EditorCommands, ClosingWritesNothing) {
    SaveList(ListKind::Startup, Entries({"A", "B"}));
    Latch gone;
    auto* editor = Open(new Watched<DawnrunSettings>(&gone));
    // With the file gone, a save made while closing would bring it back and be noticed.
    fs::remove(FilePath(ListKind::Startup));
    display->RequestClose(editor->GetSurface());
    ASSERT_TRUE(gone.Wait());
    EXPECT_FALSE(fs::exists(FilePath(ListKind::Startup))) << "what another writer removed stays";
}

TEST_F(EditorCommands, ADamagedListIsKeptAsideNotOverwritten) {
    // The editor shows a damaged list as empty; its saves must not destroy what is left.
    fs::create_directories(FilePath(ListKind::Startup).parent_path());
    std::ofstream(FilePath(ListKind::Startup)) << "not a settings file";
    auto* editor = Open(new DawnrunSettings());
    SetFields(editor, "Delay", "3");
    Command(editor, ListEditor::ID_ADD_ENTRY);
    EXPECT_EQ(FileList(ListKind::Startup), (std::vector<LaunchEntry>{{"Delay", "", "3"}}));
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(FilePath(ListKind::Startup).parent_path())) {
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the name begins with the prefix. The rest of the name is left open.
        if (entry.path().filename().string().rfind("Dawnrun.damaged-", 0) == 0) {
            std::ifstream in(entry.path());
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes, "not a settings file");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(EditorCommands, ClosingTheEditorClosesItsRequesters) {
    Latch gone;
    auto* editor = Open(new Watched<QuickLaunchSettings>(&gone));
    Command(editor, ListEditor::ID_ADD_ENTRY);
    Command(editor, ListEditor::ID_ADD_ENTRY);
    EXPECT_EQ(CountWindows("file_requester"), 2);
    display->RequestClose(editor->GetSurface());
    ASSERT_TRUE(gone.Wait());
    // The latch speaks only for the editor; the requesters need this wait to finish closing before
    // they are counted.
    Idle();
    EXPECT_EQ(CountWindows("file_requester"), 0);
}

TEST_F(EditorCommands, AFailedSaveChangesNothingInTheWindow) {
    auto* editor = OpenStartup({"A", "B"});
    Select(editor, {1});
    {
        // The limit ends with this block, so it covers the one command and not the checks after
        // it.
        FileSizeLimit limit(0);
        Command(editor, ListEditor::ID_MOVE_UP);
    }
    EXPECT_EQ(Rows(editor), Entries({"A", "B"}));
    EXPECT_EQ(FileList(ListKind::Startup), Entries({"A", "B"}));
    // The user is told: a click that silently did nothing would look like a lost change.
    auto* alert = dynamic_cast<os::Alert*>(os::Desktop::Get().FindWindow("alert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetTitle(), "List not changed");
    // Only the beginning is compared, since the reason after the colon is not fixed here.
    EXPECT_EQ(alert->GetText().str().rfind("The change was not saved: ", 0), 0u)
        << alert->GetText().str();
}

TEST_F(EditorCommands, OtherCodesAreIgnored) {
    auto* editor = OpenStartup({"A"});
    const ino_t before = Inode(ListKind::Startup);
    for (int32_t code : {0, 5, 10, -1, 20000007})
        Command(editor, code);
    EXPECT_EQ(Inode(ListKind::Startup), before);
    EXPECT_EQ(Rows(editor), Entries({"A"}));
}

TEST_F(EditorCommands, OptionsStayWithTheirEntriesThroughEveryEdit) {
    std::vector<LaunchEntry> entries = Entries({"A", "B", "C"});
    std::vector<std::string> words{"--wait", "bus", "org.a.B", "--timeout", "9", "--once"};
    // The loop has no step of its own: ApplyOptionWords must move the index past the words it
    // used, or this never ends.
    for (size_t at = 0; at < words.size();)
        ApplyOptionWords(entries[1].options, words, at);
    // C carries words that are not understood as options, and they must survive the edits as well.
    entries[2].options.unknown = {"from a newer version"};
    SaveList(ListKind::Startup, entries);
    auto* editor = Open(new DawnrunSettings());
    // Reads the file anew at each call, so the checks are about what was saved. A name not found
    // also gives empty options; the check of the names before it proves that "Delay" is there.
    auto optionsOf = [&](const char* name) {
        for (const LaunchEntry& entry : FileList(ListKind::Startup)) {
            if (entry.name == name)
                return entry.options;
        }
        return EntryOptions{};
    };
    auto names = [&] {
        std::string text;
        for (const LaunchEntry& entry : FileList(ListKind::Startup))
            text += entry.name.str();
        return text;
    };
    Select(editor, {1});
    Command(editor, ListEditor::ID_MOVE_UP); // B A C
    Select(editor, {2});
    Command(editor, ListEditor::ID_MOVE_UP); // B C A
    SetFields(editor, "Delay", "4");
    Click(editor, "ButtonAdd"); // B C A Delay
    Select(editor, {2});
    Command(editor, ListEditor::ID_REMOVE_ENTRY); // B C Delay
    EXPECT_EQ(names(), "BCDelay");
    EXPECT_EQ(optionsOf("B"), entries[1].options);
    EXPECT_EQ(optionsOf("C"), entries[2].options);
    EXPECT_TRUE(optionsOf("Delay").IsEmpty());
    editor->Quit(); // and the save on closing
    Idle();
    // Read once more with the editor gone, so closing must leave the options alone too.
    EXPECT_EQ(optionsOf("B"), entries[1].options);
}

} // namespace
} // namespace editors_test
