// Entry options through dawnrun: add's flags, set and unset, list and check, and that every
// command that rewrites the list keeps the options with their entries.
#include <gtest/gtest.h>

#include "CliRunner.h"
#include "launch/ListFile.h"
#include "launch/RecordWatch.h"

namespace {

// Run drives the command line, while StoredOptions and Names read the start-up list back through
// ListFile, so a test can hold what was stored against what was printed. GoogleTest builds a new
// fixture for each test, so no list carries over from one test to another.
class CliOptions : public testing::Test {
protected:
    CliResult Run(const std::vector<std::string>& args) { return RunCli(args, &home); }
    // Gives one string per stored option, its name without dashes and then its values parted by
    // blanks: "--restart on-failure" comes back as "restart on-failure".
    std::vector<std::string> StoredOptions(int key) {
        std::vector<std::string> words;
        for (const os::String& value :
             StoreOptions(ListFile::Load(ListKind::Startup).Get(key).options))
            words.push_back(value.str());
        return words;
    }
    // Puts a blank after each name, the last one included, and a star on a name whose entry has
    // options: "B* A C ". Expected strings need that closing blank.
    std::string Names() {
        std::string names;
        for (const LaunchEntry& entry : ListFile::Load(ListKind::Startup).Walk())
            names += entry.name.str() + (entry.options.IsEmpty() ? "" : "*") + " ";
        return names;
    }

    TempHome home;
};

using Words = std::vector<std::string>;

TEST_F(CliOptions, AddSetUnsetAndListShowThem) {
    EXPECT_EQ(
        Run({"add", "startup", "Panel", "/usr/bin/panel", "--wait", "window", "--timeout", "20"})
            .status,
        0);
    // After a "--" before the list, the word after PATH is the parameter even when it is an
    // option's word; the options follow it.
    EXPECT_EQ(Run({"add", "--", "startup", "Tray", "/usr/bin/tray", "--wait", "--wait", "bus",
                   "org.kde.StatusNotifierWatcher"})
                  .status,
              0);
    // The columns are key, name, path, parameter and options, parted by tabs. Panel has no
    // parameter, which leaves two tabs in a row; Tray's first "--wait" is its parameter and the
    // second begins its options.
    EXPECT_EQ(Run({"list", "startup"}).out,
              "0\tPanel\t/usr/bin/panel\t\t--wait window --timeout 20\n"
              "1\tTray\t/usr/bin/tray\t--wait\t--wait bus org.kde.StatusNotifierWatcher\n");

    // The first option word stands here without dashes and the second with them; set takes both
    // forms. It adds to the options of the entry, so the wait given to add must still be there
    // afterwards.
    EXPECT_EQ(Run({"set", "startup", "1", "only-on", "x11,KDE", "--restart", "on-failure"}).status,
              0);
    // The comma list "x11,KDE" is stored as separate words.
    EXPECT_EQ(StoredOptions(1), (Words{"wait bus org.kde.StatusNotifierWatcher", "only-on x11 KDE",
                                       "restart on-failure"}));
    // unset takes bare names and removes the values along with them, so the three words of wait
    // bus go at once.
    EXPECT_EQ(Run({"unset", "startup", "1", "wait", "restart"}).status, 0);
    EXPECT_EQ(StoredOptions(1), Words{"only-on x11 KDE"});

    // The JSON types differ by option: timeout is a number, only-on an array and a one-word wait a
    // string. An empty parameter is still written out.
    EXPECT_EQ(
        Run({"list", "--json", "startup"}).out,
        "[\n"
        "  {\"key\": \"0\", \"name\": \"Panel\", \"path\": \"/usr/bin/panel\", \"parameter\": "
        "\"\", \"options\": {\"wait\": \"window\", \"timeout\": 20}},\n"
        "  {\"key\": \"1\", \"name\": \"Tray\", \"path\": \"/usr/bin/tray\", \"parameter\": "
        "\"--wait\", \"options\": {\"only-on\": [\"x11\", \"KDE\"]}}\n"
        "]\n");
}

TEST_F(CliOptions, EveryRewriteKeepsThemWithTheirEntries) {
    SaveList(ListKind::Startup, {{"A", "/a", ""}, {"B", "/b", ""}, {"C", "/c", ""}});
    ASSERT_EQ(Run({"set", "startup", "1", "--wait", "exit", "--once"}).status, 0);
    // Kept for the comparison at the end. The once option carries an id, so a rewrite that made a
    // new one would show up as a difference even though the option was still there.
    Words bOptions = StoredOptions(1);
    ASSERT_EQ(bOptions.size(), 2u);
    // Each edit works on the list the one before it left, so the order matters and the keys are
    // those of that moment: by the fifth edit B is back at key 0, and moving it to 3 puts it
    // behind Delay.
    const std::vector<Words> edits = {
        {"move", "startup", "1", "0"}, // B A C
        {"add", "startup", "D", "/d"}, // B A C D
        {"add-delay", "3"},            // B A C D Delay
        {"remove", "startup", "1"},    // B C D Delay
        {"move", "startup", "0", "3"}, // C D Delay B
        {"set", "startup", "0", "--timeout", "5"},
        {"unset", "startup", "0", "timeout"},
    };
    // One string for each edit, in the same order. The last two differ only in the star on C,
    // which shows that removing its single option leaves the entry with none.
    const char* names[] = {"B* A C ",       "B* A C D ",      "B* A C D Delay ", "B* C D Delay ",
                           "C D Delay B* ", "C* D Delay B* ", "C D Delay B* "};
    for (size_t i = 0; i < edits.size(); ++i) {
        CliResult result = Run(edits[i]);
        EXPECT_EQ(result.status, 0) << edits[i][0] << ": " << result.err;
        EXPECT_EQ(Names(), names[i]) << edits[i][0];
    }
    EXPECT_EQ(StoredOptions(3), bOptions) << "the once id too";
}

TEST_F(CliOptions, RefusalsSayWhyAndWriteNothing) {
    SaveList(ListKind::Startup, {{"A", "/a", ""}});
    SaveList(ListKind::QuickLaunch, {{"Q", "/q", ""}});
    // Taken once, before the refusals, and compared after the last of them: a single rewritten
    // byte fails the test, whichever command caused it.
    std::string bytes = ReadFile(home.Startup());
    // Status 2 goes with a command line that is wrong whatever the list holds; status 1 with a
    // well-formed one that the list's contents rule out, such as a key that does not exist or a
    // reset of an entry without once.
    struct Refusal {
        Words args;
        int status;
        std::string message;
    } refusals[] = {
        {{"add", "startup", "B", "/b", "--wait", "tray"}, 2, "unknown wait 'tray'"},
        {{"add", "startup", "B", "/b", "--timeout", "0"}, 2, "--timeout takes whole seconds"},
        {{"add", "quick", "B", "/b", "--wait", "window"}, 2, "options are for start-up entries"},
        {{"set", "startup", "0"}, 2, "missing OPTION..."},
        {{"add", "startup", "B", "/b", "two", "words"}, 2, "PARAMETER is one word"},
        {{"add", "startup", "B", "/b", "--once", "x"}, 2, "unexpected word 'x'"},
        {{"set", "startup", "0", "colour", "red"}, 2, "unknown option 'colour'"},
        {{"set", "startup", "1", "once"}, 1, "the start-up list has no key '1'"},
        {{"set", "quick", "0", "once"}, 2, "options are for start-up entries"},
        {{"unset", "startup", "0", "colour"}, 2, "unknown option 'colour'"},
        {{"reset", "0"}, 1, "the start-up entry under key '0' is not a once entry"},
    };
    for (const Refusal& r : refusals) {
        CliResult result = Run(r.args);
        EXPECT_EQ(result.status, r.status) << r.message;
        // rfind with position 0 matches only at the very start, so this is a prefix test and
        // leaves open what follows the message.
        EXPECT_EQ(result.err.rfind("dawnrun: " + r.message, 0), 0u) << result.err;
    }
    EXPECT_EQ(ReadFile(home.Startup()), bytes);
}

// A command's options go anywhere before "--", as with most tools; from add's PATH on, and
// among the option words of set and unset, every word keeps the meaning it has.
TEST_F(CliOptions, CommandOptionsGoAnywhereBeforeTheDashes) {
    SaveList(ListKind::Startup, {{"A", "/bin/true", ""}});
    SaveList(ListKind::QuickLaunch, {{"Q", "/bin/true", ""}});
    // For help the words before the option do not count: "launch 0 --help" must print what "launch
    // --help" prints.
    const struct {
        Words late, early; // the same command, the option last and first
    } sameOutput[] = {
        {{"list", "quick", "--json"}, {"list", "--json", "quick"}},
        {{"list", "startup", "-h"}, {"list", "--help"}},
        {{"launch", "0", "--help"}, {"launch", "--help"}},
        {{"help", "add", "-h"}, {"help", "--help"}},
    };
    for (const auto& c : sameOutput) {
        CliResult late = Run(c.late), early = Run(c.early);
        EXPECT_EQ(late.status, 0) << c.late[0] << ": " << late.err;
        EXPECT_EQ(late.out, early.out) << c.late[0];
    }

    std::string desktop = home.path + "/fox.desktop";
    // The entry made from this file has /bin/true as its path and --fox as its parameter; the %U
    // field code is dropped. The name Fox comes from the Name key when the command gives none.
    WriteFile(desktop, "[Desktop Entry]\nType=Application\nName=Fox\nExec=/bin/true --fox %U\n");
    // The commands build on one another, starting from A at key 0. B is added at 1, moved to 0 and
    // later removed, which brings A, by then with once, back to key 0; each add after that takes
    // the next key, from 1 up to 7.
    const struct {
        Words args;
        std::string listed; // the line of `list startup` it leaves
    } edits[] = {
        {{"add", "startup", "--force", "B", "/bin/true"}, "1\tB\t/bin/true\t\t"},
        {{"move", "startup", "1", "--force", "0"}, "0\tB\t/bin/true\t\t"},
        {{"set", "startup", "--force", "1", "--once"}, "1\tA\t/bin/true\t\t--once"},
        {{"remove", "startup", "0", "--force"}, "0\tA\t/bin/true\t\t--once"},
        // The word after PATH is the PARAMETER, whatever it looks like.
        {{"add", "startup", "P", "/bin/echo", "--json"}, "1\tP\t/bin/echo\t--json\t"},
        {{"add", "startup", "P", "/bin/echo", "--force", "--once"},
         "2\tP\t/bin/echo\t--force\t--once"},
        {{"add", "startup", "P", "/bin/echo", "-h"}, "3\tP\t/bin/echo\t-h\t"},
        {{"add", "startup", "P", "--force", "/x"}, "4\tP\t--force\t/x\t"},
        // ... and so is a word after "--" ended the options.
        {{"add", "startup", "--", "-P-", "/bin/echo", "--once"}, "5\t-P-\t/bin/echo\t--once\t"},
        // The NAME of the desktop forms may be left out before the entry options.
        {{"add", "--desktop", desktop, "startup", "--wait", "exit"},
         "6\tFox\t/bin/true\t--fox\t--wait exit"},
        {{"add", "startup", "--desktop", desktop, "--force"}, "7\tFox\t/bin/true\t--fox\t"},
    };
    for (const auto& c : edits) {
        CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 0) << c.listed << ": " << result.err;
        // The newline put in front lets the search below ask for a whole line between two
        // newlines, even when it is the first of the output.
        std::string listed = "\n" + Run({"list", "startup"}).out;
        EXPECT_NE(listed.find("\n" + c.listed + "\n"), std::string::npos)
            << c.listed << " in" << listed;
    }

    // Read again here because the edits above changed the list; the refusals are measured against
    // this state.
    std::string bytes = ReadFile(home.Startup());
    // The message depends on where the stray option stands: behind "--", behind PATH or among the
    // option words. The name -P- was accepted above after "--" and is refused here without it.
    const struct {
        Words args;
        std::string message;
    } refusals[] = {
        {{"list", "--", "startup", "--json"}, "--json is an option: options go before '--'"},
        {{"remove", "--", "startup", "0", "--force"},
         "--force is an option: options go before '--'"},
        {{"add", "startup", "P", "/bin/echo", "--once", "--force"},
         "--force is an option: options go before PATH"},
        {{"add", "startup", "P", "/bin/echo", "x", "--force"},
         "PARAMETER is one word: put it in quotes, as in 'x --force'"},
        {{"set", "startup", "0", "--once", "--force"},
         "--force is an option: options go before OPTION..."},
        {{"add", "--desktop", desktop, "startup", "Fox", "--force"},
         "--force is an option: options go before OPTION..."},
        {{"list", "startup", "--jsn"}, "unknown option --jsn"},
        {{"add", "startup", "-P-", "/bin/echo"}, "unknown option -P-"},
        {{"add", "startup", "P", "/bin/echo", "--once", "--help"},
         "--help is an option: options go before PATH"},
    };
    for (const auto& r : refusals) {
        CliResult result = Run(r.args);
        EXPECT_EQ(result.status, 2) << r.message;
        // Unlike the earlier refusals, these must also carry the usage text right after the
        // message.
        EXPECT_EQ(result.err.rfind("dawnrun: " + r.message + "; usage: dawnrun ", 0), 0u)
            << result.err;
    }
    EXPECT_EQ(ReadFile(home.Startup()), bytes);
}

TEST_F(CliOptions, CheckFlagsOptionsThatCanNeverHold) {
    SaveList(ListKind::Startup,
             {{"Tray", "/bin/true", ""}, {"Sock", "/bin/true", ""}, {"Panel", "/bin/true", ""}});
    // set stores this value and the relative path below without judging them; it is check that
    // reports that they can never hold.
    Run({"set", "startup", "0", "wait", "bus", "tray"});
    Run({"set", "startup", "1", "wait", "path", "run/sock"});
    Run({"set", "startup", "2", "wait", "window"});
    CliResult result = Run({"check"});
    EXPECT_EQ(result.status, 1);
    // The whole output is compared, so it also proves that Panel's wait for a window is no problem
    // in a plain check.
    EXPECT_EQ(result.out, "startup key 0: Tray: wait bus tray: not a bus name (two or more "
                          "dot-separated elements), never owned\n"
                          "startup key 1: Sock: wait path run/sock: a relative path; give it "
                          "from / (the run has no set folder)\n");
    // With --headless the same wait is reported. Only this part is searched for, since Tray and
    // Sock still have their own problems.
    result = Run({"check", "--headless"});
    EXPECT_NE(result.out.find("startup key 2: Panel: wait window: no window appears"),
              std::string::npos);
}

TEST_F(CliOptions, OnlyOnAndOnceSkipAndResetArmsAgain) {
    std::string log = home.path + "/log";
    // The single quotes keep the echo command one word for sh -c. Appending with >> lets programs
    // that run side by side, and later runs, add to one log.
    auto logger = [&](const std::string& name) {
        return LaunchEntry{name, "/bin/sh", "-c 'echo " + name + " >> " + log + "'"};
    };
    SaveList(ListKind::Startup, {logger("Everywhere"), logger("Gnome"), logger("Once")});
    Run({"set", "startup", "1", "--only-on", "wayland,GNOME"});
    Run({"set", "startup", "2", "--once"});
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    // The desktop variable is a list parted by colons, and GNOME as one of its items is enough for
    // only-on to match.
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    CliResult first = Run({"run", "--pace-ms", "5"});
    // The session type stays wayland, which Gnome's only-on still names. The skip in the second
    // run therefore shows that a matching session type does not make up for a desktop that does
    // not match.
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    CliResult second = Run({"run", "--pace-ms", "5"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.out, "[1/3] starting Everywhere\n"
                          "[2/3] skipped Gnome (only-on)\n"
                          "[3/3] skipped Once (once)\n"
                          "done: 1 program(s) started, 0 pause(s) of 0 s in all\n");
    // Once was started by the first run and skipped by the second, so its start in the third can
    // only come from this reset.
    EXPECT_EQ(Run({"reset", "2"}).out, "Once will run at the next start-up run\n");
    CliResult third = Run({"run", "--pace-ms", "5"});
    EXPECT_NE(third.out.find("starting Once"), std::string::npos) << third.out;
    // The variables belong to the test process and would otherwise reach the tests that run after
    // this one.
    unsetenv("XDG_SESSION_TYPE");
    unsetenv("XDG_CURRENT_DESKTOP");
    // A run ends a second (here 5 ms) after its last start, perhaps before that program has
    // written its line: the record says when all six have ended.
    EXPECT_TRUE(WaitForRecord(home.State(), [](const std::vector<RecordEvent>& events) {
        // Three programs start in the first run, Everywhere alone in the second, and Everywhere
        // and Once in the third: 3 + 1 + 2. The log must not be read before all of them have
        // exited.
        return CountEvents(events, RecordEventKind::Exited) == 6;
    }));
    std::string logged = ReadFile(log);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 3 + 1 + 2) << logged;
    // The first and the last place found are the same when there is no second one.
    EXPECT_EQ(logged.find("Gnome"), logged.rfind("Gnome")) << "once, in the GNOME session";
}

} // namespace
