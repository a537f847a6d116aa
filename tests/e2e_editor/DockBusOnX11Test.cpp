// The real Dock on a private X server and a private session bus: every method of its object
// called through `dawnrun` and through `busctl`, the properties and the introspection data
// read back, errors as D-Bus errors, two Docks on two displays each on its own name, and
// `dawnrun` saying so when no Dock runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "DockOnX11.h"
#include "DockSessionTest.h"
#include "PrivateBus.h"
#include "Processes.h"
#include "ScreenLayout.h"
#include "XSession.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
constexpr milliseconds WAIT = 20s;
constexpr milliseconds TOOL_WAIT = 10s;
constexpr const char* PATH = "/org/dawnrun/Dock";
constexpr const char* INTERFACE = "org.dawnrun.Dock";

// A program's exit status and everything it wrote, standard error included.
struct Outcome {
    std::optional<int> status;
    std::string output;
};

Outcome RunWithOutput(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    Outcome outcome;
    outcome.status = RunProgram(shell, environment, TOOL_WAIT, &outcome.output);
    return outcome;
}

class DockBusOnX11 : public DockSessionTest {
protected:
    DockBusOnX11() : DockSessionTest({"bus", "1024x768x24", true, {"xdotool", "busctl"}}) {}

    Outcome Dawnrun(const std::vector<std::string>& words) {
        std::vector<std::string> arguments = {DAWNRUN_CLI_BINARY};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return RunWithOutput(arguments, environment);
    }
    // busctl on the private bus, talking to the Dock of `display`.
    Outcome Busctl(const std::string& verb, const std::vector<std::string>& words,
                   const std::string& name = "") {
        std::vector<std::string> arguments = {"busctl", "--address=" + bus.GetAddress(), verb,
                                              name.empty() ? BusName(x.GetDisplay()) : name, PATH};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return RunWithOutput(arguments, environment);
    }
    static std::string BusName(const std::string& display) {
        return "org.dawnrun.Dock.x11_" + display.substr(1); // ":N"
    }
};

TEST_F(DockBusOnX11, BothMenusOpenAtTheIconWithTheKeyboardInThem) {
    RunProgram({DAWNRUN_CLI_BINARY, "add", "quick", "First", MakeProgram("first")}, environment,
               TOOL_WAIT);
    RunProgram({DAWNRUN_CLI_BINARY, "add", "quick", "Second", MakeProgram("second")}, environment,
               TOOL_WAIT);
    ASSERT_NO_FATAL_FAILURE(StartDock());
    const WindowBox stripBox = x.GetBox(strip);
    const Spot icon = DockIconCenter(stripBox);
    struct Case {
        const char* how;
        std::function<Outcome()> open;
        const char* shot;
    };
    const std::vector<Case> cases = {
        {"dawnrun menu quick",
         [&] {
             return Dawnrun({"menu", "quick"});
         },
         "quick-by-dawnrun"},
        {"dawnrun menu main",
         [&] {
             return Dawnrun({"menu", "main"});
         },
         "main-by-dawnrun"},
        {"busctl ShowQuickMenu",
         [&] {
             return Busctl("call", {INTERFACE, "ShowQuickMenu"});
         },
         "quick-by-busctl"},
        {"busctl ShowMainMenu",
         [&] {
             return Busctl("call", {INTERFACE, "ShowMainMenu"});
         },
         "main-by-busctl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Outcome called = c.open();
        ASSERT_EQ(called.status, 0) << called.output;
        std::optional<xcb_window_t> menu = x.WaitForPopup(WAIT);
        ASSERT_TRUE(menu) << "no menu opened";
        Screenshot(c.shot);
        // Beside the strip, under the icon.
        const WindowBox box = x.GetBox(*menu);
        EXPECT_EQ(box.y, stripBox.y + stripBox.height);
        EXPECT_LE(box.x, icon.x);
        EXPECT_GT(box.x + box.width, icon.x);
        // The menu has the keyboard: Escape, sent to whatever has the focus, closes it. It
        // maps before it grabs, and a key before the grab would go elsewhere.
        ASSERT_TRUE(x.WaitForKeyboardGrab(*menu, WAIT)) << "the menu did not take the keyboard";
        ASSERT_EQ(RunProgram({"xdotool", "key", "Escape"}, environment, TOOL_WAIT), 0);
        EXPECT_TRUE(x.WaitForGone(*menu, WAIT)) << "Escape did not close the menu";
    }
}

TEST_F(DockBusOnX11, EveryCommandAndPropertyThroughDawnrunAndBusctl) {
    RunProgram({DAWNRUN_CLI_BINARY, "add", "startup", "Boot", MakeProgram("boot")}, environment,
               TOOL_WAIT);
    RunProgram({DAWNRUN_CLI_BINARY, "add", "quick", "First", MakeProgram("first")}, environment,
               TOOL_WAIT);
    RunProgram({DAWNRUN_CLI_BINARY, "add", "quick", "Second", MakeProgram("second")}, environment,
               TOOL_WAIT);
    ASSERT_NO_FATAL_FAILURE(StartDock());
    ASSERT_EQ(started->ReadLine(WAIT), "boot") << "the Dock's own start-up run";

    // The lists' paths, and the start of the run just made.
    EXPECT_EQ(Busctl("get-property", {INTERFACE, "StartupListPath"}).output,
              "s \"" + home + "/Settings/Dawnrun/Dawnrun\"\n");
    EXPECT_EQ(Busctl("get-property", {INTERFACE, "QuickLaunchListPath"}).output,
              "s \"" + home + "/Settings/Dawnrun/QuickLaunch\"\n");
    auto lastRun = [&] {
        std::string text = Busctl("get-property", {INTERFACE, "LastRunStarted"}).output;
        return text.rfind("x ", 0) == 0 ? std::stoll(text.substr(2)) : -1LL;
    };
    const long long firstRun = lastRun();
    EXPECT_GT(firstRun, 0);

    // Starting entries and runs.
    Outcome call = Busctl("call", {INTERFACE, "StartQuickLaunch", "u", "1"});
    EXPECT_EQ(call.status, 0) << call.output;
    EXPECT_EQ(started->ReadLine(WAIT), "second");
    call = Busctl("call", {INTERFACE, "RunStartup"});
    EXPECT_EQ(call.status, 0) << call.output;
    EXPECT_EQ(started->ReadLine(WAIT), "boot");
    EXPECT_GT(lastRun(), firstRun);

    // The quick-launch list read again.
    call = Dawnrun({"reload"});
    EXPECT_EQ(call.status, 0) << call.output;
    call = Busctl("call", {INTERFACE, "ReloadQuickLaunch"});
    EXPECT_EQ(call.status, 0) << call.output;

    // The editors, by both ways each.
    for (const auto& [list, title] : std::vector<std::pair<std::string, std::string>>{
             {"startup", "Dawnrun Settings"}, {"quick", "Quick Launch Settings"}}) {
        SCOPED_TRACE(list);
        call = Dawnrun({"show", list});
        EXPECT_EQ(call.status, 0) << call.output;
        std::optional<xcb_window_t> editor = x.WaitForTitle(title, WAIT);
        ASSERT_TRUE(editor) << "no editor opened";
        x.AskToClose(*editor);
        ASSERT_TRUE(x.WaitForGone(*editor, WAIT));
        call = Busctl("call", {INTERFACE, "OpenEditor", "s", list});
        EXPECT_EQ(call.status, 0) << call.output;
        editor = x.WaitForTitle(title, WAIT);
        ASSERT_TRUE(editor) << "no editor opened by busctl";
        x.AskToClose(*editor);
        ASSERT_TRUE(x.WaitForGone(*editor, WAIT));
        // `edit` asks the running Dock too, and so returns at once.
        call = Dawnrun({"edit", list});
        EXPECT_EQ(call.status, 0) << call.output;
        editor = x.WaitForTitle(title, WAIT);
        ASSERT_TRUE(editor) << "no editor opened by dawnrun edit";
        x.AskToClose(*editor);
        ASSERT_TRUE(x.WaitForGone(*editor, WAIT));
    }

    // The entries as the menu has them.
    EXPECT_EQ(Busctl("get-property", {INTERFACE, "QuickLaunchEntries"}).output,
              "as 10 \"First\" \"Second\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"\n");

    // Bad arguments are D-Bus errors that say what is wrong; the Dock goes on.
    call = Busctl("call", {INTERFACE, "StartQuickLaunch", "u", "2"});
    EXPECT_NE(call.status, 0);
    EXPECT_NE(call.output.find("the quick-launch list has no entry under key 2"), std::string::npos)
        << call.output;
    call = Busctl("call", {INTERFACE, "StartQuickLaunch", "u", "10"});
    EXPECT_NE(call.status, 0);
    EXPECT_NE(call.output.find("no quick-launch key 10: the keys are 0 to 9"), std::string::npos)
        << call.output;
    call = Busctl("call", {INTERFACE, "OpenEditor", "s", "other"});
    EXPECT_NE(call.status, 0);
    EXPECT_NE(call.output.find("no list \"other\""), std::string::npos) << call.output;
    call = Dawnrun({"menu", "other"});
    EXPECT_EQ(call.status, 2) << call.output;

    // Introspection names every member with its arguments.
    std::string xml = Busctl("introspect", {"--xml-interface"}).output;
    for (const char* part :
         {"<method name=\"ShowQuickMenu\"", "<method name=\"ShowMainMenu\"",
          "<method name=\"ReloadQuickLaunch\"", "<method name=\"RunStartup\"",
          "<method name=\"StartQuickLaunch\">\n   <arg type=\"u\" name=\"key\" direction=\"in\"/>",
          "<method name=\"OpenEditor\">\n   <arg type=\"s\" name=\"list\" direction=\"in\"/>",
          "<property name=\"StartupListPath\" type=\"s\" access=\"read\"",
          "<property name=\"QuickLaunchListPath\" type=\"s\" access=\"read\"",
          "<property name=\"QuickLaunchEntries\" type=\"as\" access=\"read\"",
          "<property name=\"LastRunStarted\" type=\"x\" access=\"read\""})
        EXPECT_NE(xml.find(part), std::string::npos) << part << " not in\n" << xml;
}

TEST_F(DockBusOnX11, TwoDocksOnTwoDisplaysAnswerOnTheirOwnNames) {
    ASSERT_NO_FATAL_FAILURE(StartDock());
    XSession other;
    std::string why;
    ASSERT_TRUE(other.Start("800x600x24", &why)) << why;
    std::vector<std::string> otherEnvironment = environment;
    for (std::string& variable : otherEnvironment)
        if (variable.rfind("DISPLAY=", 0) == 0)
            variable = "DISPLAY=" + other.GetDisplay();
    std::unique_ptr<Process> otherDock;
    std::optional<LineReader> otherOut;
    ASSERT_TRUE(
        StartDockOnX11(other, otherEnvironment, work + "/other.err", otherDock, otherOut, &why))
        << why;

    // Each display's menu opens on that display, asked by name and by dawnrun from there.
    Outcome call = Busctl("call", {INTERFACE, "ShowQuickMenu"}, BusName(other.GetDisplay()));
    EXPECT_EQ(call.status, 0) << call.output;
    EXPECT_TRUE(other.WaitForPopup(WAIT)) << "no menu on the second display";
    call = RunWithOutput({DAWNRUN_CLI_BINARY, "menu", "main"}, environment);
    EXPECT_EQ(call.status, 0) << call.output;
    EXPECT_TRUE(x.WaitForPopup(WAIT)) << "no menu on the first display";
    StopDockOnX11(otherDock, work + "/other.err");
}

TEST_F(DockBusOnX11, WithoutADockTheCommandsSaySoAndFail) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"menu", "quick"}, {"menu", "main"}, {"reload"}, {"show", "startup"}}) {
        Outcome outcome = Dawnrun(words);
        EXPECT_EQ(outcome.status, 1) << words[0];
        EXPECT_EQ(outcome.output, "dawnrun: no Dock runs on the X11 display " + x.GetDisplay() +
                                      " (nothing owns " + BusName(x.GetDisplay()) +
                                      " on the session bus)\n")
            << words[0];
    }
}

// Where no Dock runs, `dawnrun edit` becomes the editor program, which lasts as long as its
// window and ends without a word however the window goes.
TEST_F(DockBusOnX11, WithoutADockEditOpensAnEditorOfItsOwnThatEndsWithItsWindow) {
    const struct {
        const char* list;
        const char* title;
        const char* end; // "close": as a window manager asks; else a signal
    } cases[] = {
        {"startup", "Dawnrun Settings", "close"},
        {"quick", "Quick Launch Settings", "close"},
        {"startup", "Dawnrun Settings", "SIGTERM"},
        {"quick", "Quick Launch Settings", "SIGINT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + ", ended by " + c.end);
        int errors[2];
        ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
        // A sanitizer build's leak checker would list the suppressions it used.
        std::vector<std::string> quiet = environment;
        auto leakOptions = std::find_if(quiet.begin(), quiet.end(), [](const std::string& entry) {
            return entry.rfind("LSAN_OPTIONS=", 0) == 0;
        });
        if (leakOptions == quiet.end())
            quiet.push_back("LSAN_OPTIONS=print_suppressions=0");
        else
            *leakOptions += ":print_suppressions=0";
        Process edit({DAWNRUN_CLI_BINARY, "edit", c.list}, quiet, {{2, errors[1]}});
        close(errors[1]);
        LineReader said(errors[0]);
        ASSERT_TRUE(edit.IsStarted());
        std::optional<xcb_window_t> editor = x.WaitForTitle(c.title, WAIT);
        ASSERT_TRUE(editor) << "no editor opened: " << said.ReadLine(1s).value_or("");
        // The icon theme's picture in its title bar: _NET_WM_ICON starts with its size.
        const std::string icon = x.GetProperty(*editor, "_NET_WM_ICON");
        ASSERT_GE(icon.size(), 8u) << "no window icon";
        EXPECT_EQ(icon.substr(0, 8), std::string("\x40\0\0\0\x40\0\0\0", 8)) << "not 64 x 64";
        if (std::string(c.end) == "close")
            x.AskToClose(*editor);
        else
            edit.Signal(std::string(c.end) == "SIGTERM" ? SIGTERM : SIGINT);
        EXPECT_EQ(edit.Wait(WAIT), 0);
        EXPECT_TRUE(x.WaitForGone(*editor, WAIT));
        EXPECT_EQ(said.ReadLine(1s), std::nullopt) << "it said something on ending";
    }
}

} // namespace
} // namespace e2e
