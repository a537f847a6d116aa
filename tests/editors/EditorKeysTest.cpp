// The editors worked by keys alone: the focus walk, the keys that move, remove and add
// entries and close the window, and the file requester's keys; checked in the list file.
#include <filesystem>
#include <fstream>

#include "EditorHarness.h"
#include "launch/TestSupport.h"

namespace editors_test {
namespace {

namespace fs = std::filesystem;

struct Key {
    const char* text;
    uint32_t qualifiers = 0;
};

class EditorKeys : public EditorTest {
protected:
    DawnrunSettings* OpenStartup(std::initializer_list<const char*> names) {
        SaveList(ListKind::Startup, Entries(names));
        return Open(new DawnrunSettings());
    }
    void Press(std::initializer_list<Key> keys) {
        for (const Key& key : keys)
            display->PressKey(key.text, key.qualifiers);
        Idle();
    }
    static std::string Focused(os::Window* window) {
        window->Lock();
        os::View* view = window->GetFocusChild();
        std::string name = view ? view->GetName().str() : "";
        window->Unlock();
        return name;
    }
    // Presses Tab until `name` has the focus; false when a whole round did not reach it.
    bool TabTo(os::Window* window, const std::string& name) {
        for (int i = 0; i < 16 && Focused(window) != name; ++i)
            Press({{os::KEY_TAB}});
        return Focused(window) == name;
    }
    // The requester the editor opened last, once it is the active window.
    os::FileRequester* ActiveRequester(ListEditor* editor) {
        os::FileRequester* requester = LastRequester(editor);
        EXPECT_NE(requester, nullptr);
        if (requester) {
            EXPECT_EQ(os::Desktop::Get().GetActiveWindow(), requester);
        }
        return requester;
    }
};

TEST_F(EditorKeys, TabWalksTheListTheButtonsAndTheFieldsAndShiftTabWalksBack) {
    auto* editor = OpenStartup({"A"});
    const std::vector<std::string> forward = {"ButtonUp",   "ButtonDown",  "ButtonRemove",
                                              "TextAddApp", "TextAddParm", "ButtonAdd",
                                              "LaunchList"};
    EXPECT_EQ(Focused(editor), "LaunchList"); // the keys work the list from the start
    std::vector<std::string> walked;
    for (size_t i = 0; i < forward.size(); ++i) {
        Press({{os::KEY_TAB}});
        walked.push_back(Focused(editor));
    }
    EXPECT_EQ(walked, forward);
    walked.clear();
    for (size_t i = 0; i < forward.size(); ++i) {
        Press({{os::KEY_TAB, os::QUAL_SHIFT}});
        walked.push_back(Focused(editor));
    }
    std::vector<std::string> backward(forward.rbegin() + 1, forward.rend());
    backward.push_back("LaunchList");
    EXPECT_EQ(walked, backward);
}

TEST_F(EditorKeys, ListKeysSelectMoveAndRemoveEntries) {
    struct Case {
        const char* rule;
        std::initializer_list<Key> keys;
        std::initializer_list<const char*> result;
    };
    const Case cases[] = {
        {"AltDownMovesTheSelectedEntryDown",
         {{os::KEY_DOWN}, {os::KEY_DOWN, os::QUAL_ALT}},
         {"B", "A", "C", "D"}},
        {"TheMovedEntryStaysSelected",
         {{os::KEY_DOWN}, {os::KEY_DOWN, os::QUAL_ALT}, {os::KEY_DOWN, os::QUAL_ALT}},
         {"B", "C", "A", "D"}},
        {"AltUpMovesItUp", {{os::KEY_END}, {os::KEY_UP, os::QUAL_ALT}}, {"A", "B", "D", "C"}},
        {"AltUpOnTheFirstChangesNothing",
         {{os::KEY_HOME}, {os::KEY_UP, os::QUAL_ALT}},
         {"A", "B", "C", "D"}},
        {"DeleteRemovesTheSelectedEntry",
         {{os::KEY_DOWN}, {os::KEY_DOWN}, {os::KEY_DELETE}},
         {"A", "C", "D"}},
        {"PageDownGoesToTheLastRowOfAShortList",
         {{os::KEY_PAGE_DOWN}, {os::KEY_DELETE}},
         {"A", "B", "C"}},
        {"PageUpGoesToTheFirst",
         {{os::KEY_END}, {os::KEY_PAGE_UP}, {os::KEY_DELETE}},
         {"B", "C", "D"}},
        {"DeleteWithNothingSelectedRemovesNothing", {{os::KEY_DELETE}}, {"A", "B", "C", "D"}},
        // In the name field Delete and Alt+Up are the field's and the editor's.
        {"DeleteInAFieldDeletesACharacterOnly",
         {{os::KEY_DOWN},
          {os::KEY_TAB, os::QUAL_SHIFT},
          {os::KEY_TAB, os::QUAL_SHIFT},
          {os::KEY_TAB, os::QUAL_SHIFT},
          {os::KEY_DELETE}},
         {"A", "B", "C", "D"}},
        {"AltUpInAFieldStillMovesTheEntry",
         {{os::KEY_END},
          {os::KEY_TAB, os::QUAL_SHIFT},
          {os::KEY_TAB, os::QUAL_SHIFT},
          {os::KEY_TAB, os::QUAL_SHIFT},
          {os::KEY_UP, os::QUAL_ALT}},
         {"A", "B", "D", "C"}},
    };
    for (const Case& c : cases) {
        auto* editor = OpenStartup({"A", "B", "C", "D"});
        Press(c.keys);
        EXPECT_EQ(FileList(ListKind::Startup), Entries(c.result)) << c.rule;
        EXPECT_EQ(Rows(editor), Entries(c.result)) << c.rule;
        editor->Quit();
        Idle();
    }
}

TEST_F(EditorKeys, ReturnInAFieldIsFindAndAdd) {
    // In the start-up editor "Delay" adds its pause at once; any other name opens the
    // requester, from either field.
    auto* editor = OpenStartup({"A"});
    Press({{os::KEY_TAB, os::QUAL_SHIFT},
           {os::KEY_TAB, os::QUAL_SHIFT},
           {os::KEY_TAB, os::QUAL_SHIFT}});
    EXPECT_EQ(Focused(editor), "TextAddApp");
    display->TypeText("Delay");
    Press({{os::KEY_TAB}});
    display->TypeText("5");
    Press({{os::KEY_ENTER}});
    EXPECT_EQ(FileList(ListKind::Startup),
              (std::vector<LaunchEntry>{Entries({"A"})[0], {"Delay", "", "5"}}));
    EXPECT_EQ(LastRequester(editor), nullptr);

    Press({{os::KEY_TAB, os::QUAL_SHIFT}});
    display->TypeText("Tool");
    Press({{os::KEY_ENTER}});
    EXPECT_NE(ActiveRequester(editor), nullptr);
}

TEST_F(EditorKeys, CtrlWClosesTheEditorAndItsRequesters) {
    Latch gone;
    SaveList(ListKind::QuickLaunch, Entries({"A"}));
    auto* editor = Open(new Watched<QuickLaunchSettings>(&gone));
    Press({{os::KEY_TAB, os::QUAL_SHIFT}, {os::KEY_ENTER}}); // "Find & Add"
    EXPECT_EQ(CountWindows("file_requester"), 1);
    editor->MakeFocus(true);
    Idle();
    Press({{"w", os::QUAL_CTRL}});
    ASSERT_TRUE(gone.Wait());
    Idle();
    EXPECT_EQ(CountWindows("file_requester"), 0);
    EXPECT_EQ(FileList(ListKind::QuickLaunch), Entries({"A"}));
}

TEST_F(EditorKeys, TheRequesterIsWorkedByKeys) {
    const fs::path folder = home / "tools";
    fs::create_directories(folder / "inner");
    std::ofstream(folder / "tool") << "#!/bin/sh\n";
    auto* editor = OpenStartup({});
    SetFields(editor, "Tool", "");
    Press({{os::KEY_TAB, os::QUAL_SHIFT}, {os::KEY_ENTER}});
    os::FileRequester* requester = ActiveRequester(editor);
    ASSERT_NE(requester, nullptr);
    EXPECT_EQ(Focused(requester), "FileList");

    // "/" begins a path in the path field; Return there opens the folder typed.
    Press({{"/"}});
    EXPECT_EQ(Focused(requester), "PathField");
    display->TypeText(folder.string().substr(1) + "/inner");
    Press({{os::KEY_ENTER}});
    requester->Lock();
    EXPECT_EQ(requester->GetFolder(), (folder / "inner").string());
    requester->Unlock();

    // Backspace in the list is the parent folder; there Return on the file chooses it.
    ASSERT_TRUE(TabTo(requester, "FileList"));
    Press({{os::KEY_BACKSPACE}});
    requester->Lock();
    EXPECT_EQ(requester->GetFolder(), folder.string());
    requester->Unlock();
    Press({{os::KEY_END}, {os::KEY_ENTER}}); // folders first: "inner", then "tool"
    EXPECT_EQ(FileList(ListKind::Startup),
              (std::vector<LaunchEntry>{{"Tool", (folder / "tool").string(), ""}}));
    EXPECT_FALSE(display->IsShown(requester->GetSurface()));
}

TEST_F(EditorKeys, EscapeClosesTheRequesterAndAddsNothing) {
    auto* editor = OpenStartup({"A"});
    SetFields(editor, "Tool", "");
    Press({{os::KEY_TAB, os::QUAL_SHIFT}, {os::KEY_ENTER}});
    os::FileRequester* requester = ActiveRequester(editor);
    ASSERT_NE(requester, nullptr);
    Press({{"~"}});
    EXPECT_EQ(Focused(requester), "PathField");
    Press({{os::KEY_ESCAPE}}); // from the path field as much as from the list
    EXPECT_FALSE(display->IsShown(requester->GetSurface()));
    EXPECT_EQ(FileList(ListKind::Startup), Entries({"A"}));
}

} // namespace
} // namespace editors_test
