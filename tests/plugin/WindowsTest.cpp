// The windows the plug-in's commands open: the About box and the two list editors.
#include <cstdlib>
#include <filesystem>
#include <future>

#include "display/headless/HeadlessDisplay.h"
#include "dockview/About.h"
#include "dockview/Commands.h"
#include "graphics/Painter.h"
#include "gui/Window.h"
#include "gui/widgets/Alert.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/Clipboard.h"
#include "plugin/NoNewThreads.h"
#include "plugin/PluginHarness.h"

namespace {

// Finds the windows that a command opened by looking through the desktop's window list. Command()
// returns after the desktop is idle, so a search made right after it sees the command's finished
// result; calling these searches before that would race with the window being built.
class CommandWindows : public harness::PluginInHost {
protected:
    // The result is empty when nothing matches, and the tests rely on that to show that no editor
    // opened.
    std::vector<os::Window*> WindowsNamed(const os::String& name) {
        std::vector<os::Window*> found;
        for (os::Window* window : os::Desktop::Get().GetWindows())
            if (window->GetName() == name)
                found.push_back(window);
        return found;
    }
    std::vector<os::Window*> WindowsTitled(const os::String& title) {
        std::vector<os::Window*> found;
        for (os::Window* window : os::Desktop::Get().GetWindows())
            if (window->GetTitle() == title)
                found.push_back(window);
        return found;
    }
    // Quits the whole list first and waits once at the end, so the windows are dealt with before
    // TearDown shuts the host down.
    void CloseAll(const std::vector<os::Window*>& windows) {
        for (os::Window* window : windows)
            window->Quit();
        os::Desktop::Get().WaitIdle();
    }
};

TEST_F(CommandWindows, AboutBoxShowsTheVersionAuthorAndDescription) {
    Load();
    Command(ID_ABOUT);
    std::vector<os::Window*> boxes = WindowsTitled("About Dawnrun...");
    ASSERT_EQ(boxes.size(), 1u);
    auto* alert = dynamic_cast<os::Alert*>(boxes[0]);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetText(), os::String("Version:  0.3\n\nAuthor:   ") + about::AUTHOR +
                                    "\n\nDesc:      An Application Launcher Plugin for Dock");
    ASSERT_EQ(alert->GetButtonCount(), 1);
    EXPECT_EQ(alert->GetButton(0)->GetLabel(), "_Ok");
    EXPECT_TRUE(alert->IsVisible());
    CloseAll(boxes);
}

TEST_F(CommandWindows, EachStartupSettingsCommandOpensAnotherEditor) {
    Load();
    // The same command is sent twice on purpose: two windows in the list show that the second
    // command did not just bring the first editor back.
    Command(ID_STARTUP_SETTINGS);
    Command(ID_STARTUP_SETTINGS);
    std::vector<os::Window*> editors = WindowsNamed("dawnrun_settings");
    ASSERT_EQ(editors.size(), 2u);
    for (os::Window* editor : editors) {
        EXPECT_TRUE(editor->IsVisible());
        EXPECT_EQ(editor->GetTitle(), "Dawnrun Settings");
    }
    CloseAll(editors);
}

// Takes thread creation away from the thread of the looper it is added to.
class ThreadTaker : public os::Handler {
public:
    ThreadTaker() : os::Handler("thread_taker") {}
    // The filter covers the thread that installs it, so this has to run as a message on the
    // looper's own thread. Called directly from the test, it would take threads away from the
    // test's thread instead.
    void HandleMessage(os::Message*) override { denied = nothreads::DenyNewThreads(); }
    // Written on the looper's thread and read by the test under that looper's lock; it stays false
    // when the filter could not be installed.
    bool denied = false;
};

TEST_F(CommandWindows, AnEditorThatCannotStartItsThreadDoesNotOpenAndTheDockGoesOn) {
    Load();
    ThreadTaker taker;
    os::Window* dock = host->GetWindow();
    dock->AddHandler(&taker);
    // The code 1 has no meaning here, since the handler ignores the message it gets.
    dock->PostMessage(os::Message(1), &taker);
    os::Desktop::Get().WaitIdle();
    dock->Lock();
    const bool denied = taker.denied;
    // The taker lives on the test's stack and is gone before TearDown runs, so it must leave the
    // window first. That comes ahead of the assertion below, which would otherwise return with the
    // handler still attached. The filter itself stays on the Dock's thread for the rest of the
    // test.
    dock->RemoveHandler(&taker);
    dock->Unlock();
    ASSERT_TRUE(denied) << "no seccomp filter";

    // First the text engine is not made yet (the font library wants a thread of its own
    // while the window is built), then it is, and the window's own thread is what fails.
    for (bool textEngineMade : {false, true}) {
        SCOPED_TRACE(textEngineMade ? "when showing" : "when building");
        // This runs on the test's thread, which the filter does not cover, so the engine can start
        // its thread here. The order false, then true matters: once made, the engine would spoil
        // the "when building" case.
        if (textEngineMade)
            os::Painter::StringWidth("made on this thread", 12, false);
        // One capture spans all three commands. Command() waits for each to be handled, so their
        // messages are written before the capture ends.
        testing::internal::CaptureStderr();
        for (int32_t command : {ID_STARTUP_SETTINGS, ID_QUICK_SETTINGS, ID_ABOUT})
            Command(command);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(WindowsNamed("dawnrun_settings").empty());
        EXPECT_TRUE(WindowsNamed("quicklaunch_settings").empty());
        EXPECT_TRUE(WindowsTitled("About Dawnrun...").empty());
        for (const char* what : {"start-up editor", "quick-launch editor", "About box"})
            EXPECT_NE(said.find(std::string("cannot open the ") + what), std::string::npos) << said;
        // The Dock window still answers.
        EXPECT_EQ(os::Desktop::Get().WaitIdle(), os::OK);
    }
}

TEST_F(CommandWindows, QuickSettingsOpensTheEditorAndRebuildsTheMenu) {
    Load();
    // Written after Load() built the menu without a list, so "Fresh" can appear only through a
    // rebuild.
    testhome::WriteList(ListKind::QuickLaunch, {testhome::ShellEntry("Fresh", "true")});
    Command(ID_QUICK_SETTINGS);
    std::vector<os::Window*> editors = WindowsNamed("quicklaunch_settings");
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_TRUE(editors[0]->IsVisible());
    EXPECT_EQ(QuickLabels(), (std::vector<os::String>{"Fresh"}));
    CloseAll(editors);
}

TEST_F(CommandWindows, WebsiteOpensTheProjectPage) {
    Load();
    Command(ID_WEBSITE);
    // The fake tool appends to its record before it renames the .ran file into place, so once that
    // file exists the record read below is complete. The exact match also shows a single run, as a
    // second would add a line.
    ASSERT_TRUE(testhome::WaitForFile(testhome::Home() / "xdg-open.ran"));
    EXPECT_EQ(testhome::ToolRuns("xdg-open"),
              std::string(about::WEBSITE_BASE) + "index.php?id=Dawnrun\n");
}

// Neither the platform's browser nor xdg-open: PATH holds an empty folder only for the one
// command. The Dock's thread reads PATH only while it handles the command, which the message
// queue orders after the change and WaitIdle before the change back.
TEST_F(CommandWindows, WebsiteWithoutABrowserSaysSoAndOffersTheAddressToCopy) {
    Load();
    const std::string address = std::string(about::WEBSITE_BASE) + about::WEBSITE_PAGE;
    const std::string emptyFolder = testhome::Home() / "no-browser-here";
    std::filesystem::create_directory(emptyFolder);
    // Copied into a string because the setenv below may invalidate what getenv returned. SetUp has
    // already set PATH through Home(), so the pointer is not null.
    const std::string path = getenv("PATH");
    setenv("PATH", emptyFolder.c_str(), 1);
    Command(ID_WEBSITE);
    // Put back before the first assertion, so a failing one cannot leave later tests with the
    // empty PATH.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(testhome::ToolRuns("xdg-open"), "");

    std::vector<os::Window*> alerts = WindowsTitled("Website");
    ASSERT_EQ(alerts.size(), 1u) << "no alert said that no browser could be started";
    auto* alert = dynamic_cast<os::Alert*>(alerts[0]);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetText(), "No web browser could be started.\n\nThe page is at:\n" + address);
    ASSERT_EQ(alert->GetButtonCount(), 2);
    EXPECT_EQ(alert->GetButton(0)->GetLabel(), "_Copy address");
    EXPECT_EQ(alert->GetButton(1)->GetLabel(), "_Ok");
    EXPECT_TRUE(alert->IsVisible());

    // "Copy address" puts the address on the clipboard and closes the alert.
    alert->Lock();
    os::View* copy = alert->GetButton(0);
    // A point 4 units right of and below the button's top left corner, turned into the screen
    // coordinates that Click takes.
    const os::Point onCopy = copy->ConvertToScreen(copy->GetBounds().LeftTop() + os::Point(4, 4));
    // Released before the click, so the test does not hold the alert's lock while it waits for the
    // alert to handle it.
    alert->Unlock();
    os::Desktop::GetHeadless()->Click(onCopy);
    os::Desktop::Get().WaitIdle();
    EXPECT_TRUE(WindowsTitled("Website").empty());
    std::promise<std::string> copied;
    // The text arrives through a callback, so a promise hands it to the test, and the limited wait
    // below turns a missing answer into a failure instead of a hang.
    os::Clipboard::GetText([&](bool, const os::String& text) { copied.set_value(text.str()); });
    std::future<std::string> text = copied.get_future();
    ASSERT_EQ(text.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(text.get(), address);
}

} // namespace
