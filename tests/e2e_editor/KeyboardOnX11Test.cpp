// The real Dock on a private X server and session bus, worked with the keyboard alone, as a
// user who bound `dawnrun menu quick` and `dawnrun menu main` to keys would: the quick-launch
// menu's keys, the start-up editor opened from the main menu, an entry added through the file
// requester, moved up and the editor closed, and the About box answered. Keys are real
// (xdotool, to whatever has the focus); the pointer is never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DockOnX11.h"
#include "DockSessionTest.h"
#include "PrivateBus.h"
#include "Processes.h"
#include "SaveWatch.h"
#include "XSession.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
constexpr milliseconds WAIT = 20s;
constexpr milliseconds TOOL_WAIT = 10s;

class KeyboardOnX11 : public DockSessionTest {
protected:
    KeyboardOnX11() : DockSessionTest({"keys", "1280x800x24", true, {"xdotool"}}) {}

    void Add(const char* list, const std::string& name) {
        ASSERT_EQ(RunProgram({DAWNRUN_CLI_BINARY, "add", list, name, MakeProgram(name)},
                             environment, TOOL_WAIT),
                  0);
    }
    std::string Listed(const char* list) {
        std::string output;
        RunProgram({DAWNRUN_CLI_BINARY, "list", list}, environment, TOOL_WAIT, &output);
        return output;
    }
    // As the key bound to `dawnrun menu WHICH` does; the menu it opens, once it has the
    // keyboard.
    std::optional<xcb_window_t> BoundKey(const char* which) {
        EXPECT_EQ(RunProgram({DAWNRUN_CLI_BINARY, "menu", which}, environment, TOOL_WAIT), 0);
        std::optional<xcb_window_t> menu = x.WaitForPopup(WAIT);
        if (menu && !x.WaitForKeyboardGrab(*menu, WAIT)) {
            ADD_FAILURE() << "the menu did not take the keyboard";
            return std::nullopt;
        }
        return menu;
    }
    // Each word is an xdotool key name (Return, shift+Tab, alt+Up) or, after "type:", text.
    [[nodiscard]] bool Keys(const std::vector<std::string>& words) {
        for (const std::string& word : words) {
            std::vector<std::string> command = {"xdotool", "key", "--delay", "2", word};
            if (word.rfind("type:", 0) == 0)
                command = {"xdotool", "type", "--delay", "2", "--", word.substr(5)};
            if (RunProgram(command, environment, TOOL_WAIT) != 0) {
                ADD_FAILURE() << "xdotool failed on " << word;
                return false;
            }
        }
        return true;
    }
    // A window that opened with the keyboard in it, by its title.
    std::optional<xcb_window_t> Focused(const std::string& title) {
        std::optional<xcb_window_t> window = x.WaitForTitle(title, WAIT);
        if (!window) {
            ADD_FAILURE() << "no window \"" << title << "\" opened";
            return window;
        }
        if (!x.WaitForFocus(*window, WAIT)) {
            ADD_FAILURE() << "\"" << title << "\" did not get the keyboard";
            return std::nullopt;
        }
        return window;
    }
};

TEST_F(KeyboardOnX11, TheQuickLaunchMenuAnswersItsKeys) {
    for (const char* name : {"First", "Second", "Third", "Fourth"})
        ASSERT_NO_FATAL_FAILURE(Add("quick", name));
    ASSERT_NO_FATAL_FAILURE(StartDock());
    const struct {
        std::vector<std::string> keys;
        const char* startedName;
    } cases[] = {
        {{"3"}, "Third"},                   // the number of the entry
        {{"Return"}, "First"},              // opened by a key, the first is highlighted
        {{"Down", "space"}, "Second"},      // Space chooses as Return does
        {{"End", "Up", "Return"}, "Third"}, // End is the last entry
        {{"t", "h", "Return"}, "Third"},    // typed letters go to the entry they begin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startedName);
        std::optional<xcb_window_t> menu = BoundKey("quick");
        ASSERT_TRUE(menu) << "no menu opened";
        ASSERT_TRUE(Keys(c.keys));
        EXPECT_EQ(started->ReadLine(WAIT), c.startedName);
        EXPECT_TRUE(x.WaitForGone(*menu, WAIT)) << "the menu stayed open after the choice";
    }
    std::optional<xcb_window_t> menu = BoundKey("quick");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(Keys({"Down", "Escape"}));
    EXPECT_TRUE(x.WaitForGone(*menu, WAIT)) << "Escape did not close the menu";
}

TEST_F(KeyboardOnX11, AnEntryAddedMovedUpAndTheEditorClosedByKeysAlone) {
    ASSERT_NO_FATAL_FAILURE(Add("startup", "Alpha"));
    const std::string tool = MakeProgram("Tool");
    ASSERT_NO_FATAL_FAILURE(StartDock());
    ASSERT_EQ(started->ReadLine(WAIT), "Alpha") << "the Dock's own start-up run";
    SaveWatch saves({home + "/Settings/Dawnrun"}, "Dawnrun");
    ASSERT_TRUE(saves.IsWatching());

    // The main menu's first "Settings..." is the start-up list's.
    ASSERT_TRUE(BoundKey("main")) << "no menu opened";
    ASSERT_TRUE(Keys({"s", "Return"}));
    std::optional<xcb_window_t> editor = Focused("Dawnrun Settings");
    ASSERT_TRUE(editor);

    // From the list back to the name field, a name, and Return for "Find & Add".
    ASSERT_TRUE(Keys({"shift+Tab", "shift+Tab", "shift+Tab", "type:Tool", "Return"}));
    std::optional<xcb_window_t> requester = Focused("Open File");
    ASSERT_TRUE(requester);
    // "/" in the list begins the path; Return on a file chooses it.
    ASSERT_TRUE(Keys({"type:" + tool}));
    Screenshot("requester-path-typed");
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_TRUE(saves.WaitForSave(WAIT)) << "choosing the file saved nothing";
    EXPECT_TRUE(x.WaitForGone(*requester, WAIT));
    EXPECT_EQ(Listed("startup"), "0\tAlpha\t" + work + "/Alpha\t\t\n1\tTool\t" + tool + "\t\t\n");

    // The editor has the keyboard again, in the name field: on to the list, the last row,
    // and up with it.
    ASSERT_TRUE(x.WaitForFocus(*editor, WAIT)) << "the editor did not get the keyboard back";
    ASSERT_TRUE(Keys({"Tab", "Tab", "Tab", "End"}));
    Screenshot("editor-list-focused");
    ASSERT_TRUE(Keys({"alt+Up"}));
    ASSERT_TRUE(saves.WaitForSave(WAIT)) << "Alt+Up saved nothing";
    EXPECT_EQ(Listed("startup"), "0\tTool\t" + tool + "\t\t\n1\tAlpha\t" + work + "/Alpha\t\t\n");
    ASSERT_TRUE(Keys({"Tab"}));
    Screenshot("editor-button-focused");
    ASSERT_TRUE(Keys({"ctrl+w"}));
    EXPECT_TRUE(x.WaitForGone(*editor, WAIT)) << "Ctrl+W did not close the editor";
}

TEST_F(KeyboardOnX11, TheAboutBoxAnswersReturnAndItsLetter) {
    ASSERT_NO_FATAL_FAILURE(StartDock());
    for (const char* answer : {"Return", "o", "Escape"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(BoundKey("main")) << "no menu opened";
        ASSERT_TRUE(Keys({"a", "Return"})); // "About..."
        std::optional<xcb_window_t> about = Focused("About Dawnrun...");
        ASSERT_TRUE(about);
        ASSERT_TRUE(Keys({answer}));
        EXPECT_TRUE(x.WaitForGone(*about, WAIT)) << answer << " did not close the About box";
    }
}

} // namespace
} // namespace e2e
