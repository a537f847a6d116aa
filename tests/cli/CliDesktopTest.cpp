// dawnrun and the desktop's formats: applications by desktop entry, the warning about
// programs that will not start, and the autostart entries.
#include <gtest/gtest.h>

#include "CliRunner.h"
#include "desktop/DesktopWorld.h"
#include "launch/ListFile.h"
#include "launch/RecordWatch.h"
#include "launch/StartRecord.h"

namespace {

// A new fixture object, and with it a new world, is made for each test, so lists, desktop entries
// and environment changes stay inside one test. Within a test they add up: the keys expected later
// depend on the adds before them.
class CliDesktop : public testing::Test {
protected:
    // The command gets the world's home, so it works on the same folders that the tests fill and
    // inspect through `world`.
    CliResult Run(const std::vector<std::string>& args) { return RunCli(args, &world.home); }
    // Drops the options column where it is empty, so a plain entry reads as key, name, path and
    // parameter. A row with options keeps them, as the rows ending in "--desktop
    // org.example.Editor.desktop" show.
    std::string List(const std::string& kind) {
        return WithoutEmptyOptionsColumn(Run({"list", kind}).out);
    }

    // Holds the home, the application and autostart folders and the environment that the commands
    // see. It must outlive every Run, which hands out a pointer into it.
    DesktopWorld world;
};

// The same application is added by ID without its suffix, by ID with the suffix before the list's
// name, and by the path of its file. All must store the same program, parameter and desktop ID.
TEST_F(CliDesktop, AddsAnApplicationByDesktopIdOrFile) {
    // GIO takes an entry for an application only when its program is installed.
    std::string program = world.home.path + "/My Editor/edit";
    // The blank in the folder's name means the Exec line has to quote the program, so the test
    // also covers taking the quotes off again.
    std::filesystem::create_directories(world.home.path + "/My Editor");
    // The mode matters: without the execute bits the program would not count as installed and the
    // adds would be refused.
    WriteFile(program, "#!/bin/sh\n", 0755);
    // The Exec line mixes the desktop format's double quotes with an apostrophe, which has to be
    // quoted anew for the shell. %U stands for files to open; none are given, so it leaves no
    // trace in the stored parameter.
    std::string file =
        world.WriteApplication("org.example.Editor.desktop",
                               "Name=Editor\nName[de]=Bearbeiter\nIcon=editor\n"
                               "Exec=\"" +
                                   program + "\" --new-window --title=\"Dave's notes\" %U\n");
    EXPECT_EQ(Run({"add", "quick", "--desktop", "org.example.Editor"}).status, 0);
    // A word after the list's name replaces the entry's own Name, so this second add is listed as
    // "Mine" under key 1.
    EXPECT_EQ(Run({"add", "--desktop", "org.example.Editor.desktop", "quick", "Mine"}).status, 0);
    // A path to a file in the applications folder still leads back to its desktop ID: the start-up
    // row ends with the same --desktop option as the quick-launch rows.
    EXPECT_EQ(Run({"add", "startup", "--desktop", file}).status, 0);
    // As `list` prints it: the backslash of the shell's '\'' doubled. The desktop ID goes with
    // the entry, which is then started from its desktop entry.
    const std::string parameter = "--new-window '--title=Dave'\\\\''s notes'";
    const std::string fromEntry = "\t--desktop org.example.Editor.desktop\n";
    EXPECT_EQ(List("quick"), "0\tEditor\t" + program + "\t" + parameter + fromEntry + "1\tMine\t" +
                                 program + "\t" + parameter + fromEntry);
    EXPECT_EQ(List("startup"), "0\tEditor\t" + program + "\t" + parameter + fromEntry);

    // The name is the one of the user's language.
    world.environment.Set("LANGUAGE", "de");
    // Two quick-launch entries exist already, so this one gets key 2, the key read back below.
    // Entries added earlier are not touched by the change of language.
    EXPECT_EQ(Run({"add", "quick", "--desktop", "org.example.Editor"}).status, 0);
    EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).Get(2).name, "Bearbeiter");
}

// An entry made from a desktop entry is started from that entry while it is installed, from
// its stored path and parameter once it is gone, and not at all when it needs a terminal
// there is none of; the record and `launch` say which.
TEST_F(CliDesktop, AnApplicationStartsFromItsDesktopEntryWhileThereIsOne) {
    // The blank checks that Path= is taken as one folder. It becomes the working directory, which
    // the record shows as "(in ...)".
    std::string folder = world.home.path + "/work folder";
    std::filesystem::create_directories(folder);
    // %c stands for the entry's name when it is started from the desktop entry, but it is left out
    // of the stored parameter, which is just --x. The two ways of starting can therefore be told
    // apart in the record.
    std::string file = world.WriteApplication(
        "org.example.Tool.desktop", "Name=Tool\nPath=" + folder + "\nExec=/bin/true %c --x\n");
    ASSERT_EQ(Run({"add", "quick", "--desktop", "org.example.Tool"}).status, 0);
    // The entry as it is now, not as it was added.
    world.WriteApplication("org.example.Tool.desktop",
                           "Name=Tool\nPath=" + folder + "\nExec=/bin/true %c --now\n");
    // The stored parameter says --x and the file now says --now, so the recorded command line
    // proves which of the two was used.
    CliResult started = Run({"launch", "0"});
    EXPECT_EQ(started.status, 0) << started.err;
    EXPECT_EQ(LastStart().kind, RecordEventKind::Start);
    // %c has become "Tool", and the folder comes from the desktop entry; the fallback further down
    // records neither.
    EXPECT_EQ(LastStart().text, "/bin/true Tool --now (in " + folder + ")");

    // With the file gone the ID names no installed application, and the launch falls back to the
    // stored path and parameter. That still counts as a start, with status 0.
    std::filesystem::remove(file);
    started = Run({"launch", "0"});
    EXPECT_EQ(started.status, 0) << started.err;
    EXPECT_EQ(LastStart().kind, RecordEventKind::Start);
    // rfind with position 0 matches only at the very start, so this is a test for a prefix. What
    // follows the reason is left open.
    EXPECT_EQ(
        LastStart().text.str().rfind("\"/bin/true\" --x (desktop entry org.example.Tool.desktop "
                                     "not started: no installed application",
                                     0),
        0u)
        << LastStart().text.str();

    // PATH leads to a folder that this test does not create, and TERMINAL is unset, so no terminal
    // can be found. The entry itself can still be added because its Exec names /bin/true by its
    // full path.
    world.environment.Set("PATH", world.home.path + "/no-programs");
    world.environment.Unset("TERMINAL");
    world.WriteApplication("top.desktop", "Name=Top\nTerminal=true\nExec=/bin/true\n");
    ASSERT_EQ(Run({"add", "quick", "--desktop", "top"}).status, 0);
    // Tool still has key 0, so Top is key 1.
    CliResult refused = Run({"launch", "1"});
    // Unlike a missing desktop entry, a missing terminal gives no fallback to the stored path:
    // /bin/true could run, but the launch fails and the record says NotStarted.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("could not start Top from its desktop entry top.desktop: it runs "
                               "in a terminal, and no terminal is installed"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(LastStart().kind, RecordEventKind::NotStarted);
    EXPECT_NE(LastStart().text.str().find("no terminal is installed"), std::string::npos);
}

// The desktop ID travels with the entry through list and import, of either list.
TEST_F(CliDesktop, TheDesktopIdSurvivesListAndImport) {
    world.WriteApplication("org.example.Tool.desktop", "Name=Tool\nExec=/bin/true --x\n");
    ASSERT_EQ(Run({"add", "quick", "--desktop", "org.example.Tool"}).status, 0);
    // A start-up entry can have options of its own, so here the desktop ID has to share the
    // options column with --wait exit.
    ASSERT_EQ(Run({"add", "startup", "--desktop", "org.example.Tool", "--wait", "exit"}).status, 0);
    // Four rounds, two lists times two formats. Each one removes the entry and imports it again,
    // which leaves the list as the next round needs it.
    for (const char* kind : {"quick", "startup"}) {
        for (bool json : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (json ? " json" : " text"));
            std::string exported = world.home.path + "/exported";
            std::vector<std::string> list{"list", kind}, import{"import", kind, exported};
            if (json) {
                // Both commands must get the option, as import has to be told which format the
                // file is in.
                list.push_back("--json");
                import.push_back("--json");
            }
            std::string listed = Run(list).out;
            EXPECT_NE(listed.find("org.example.Tool.desktop"), std::string::npos) << listed;
            // Removing the only entry empties the list. The import then gives out key 0 again,
            // which is why the two listings can be compared byte for byte.
            ASSERT_EQ(Run({"remove", kind, "0"}).status, 0);
            WriteFile(exported, listed);
            CliResult imported = Run(import);
            EXPECT_EQ(imported.status, 0) << imported.err;
            // Equal output means that name, path, parameter, options and key all came back, not
            // just the desktop ID checked above.
            EXPECT_EQ(Run(list).out, listed);
        }
    }
}

// Here the file takes the place of PATH instead of following --desktop. Its Exec line is split
// into path and parameter, and the given parameter is added at the end: "-e top" and "-bg black"
// become "-e top -bg black". No desktop ID is stored.
TEST_F(CliDesktop, ADesktopFileGivenAsPathAddsItsApplication) {
    std::string file = world.WriteEntry(world.home.path + "/Desktop", "term.desktop",
                                        "Name=Terminal\nExec=xterm -e top\n");
    CliResult result = Run({"add", "startup", "My terminal", file, "-bg black"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(List("startup"), "0\tMy terminal\txterm\t-e top -bg black\n");
}

// Every form of add takes a start-up entry's options after its last word.
TEST_F(CliDesktop, EveryFormTakesTheEntryOptionsAfterIt) {
    std::string file =
        world.WriteApplication("term.desktop", "Name=Terminal\nExec=/bin/true --term\n");
    // One command line and its outcome. The accepted cases pile up in one start-up list, so each
    // is judged by what it adds to the list before it.
    struct Case {
        std::vector<std::string> args;
        // Written without the leading key, since that depends on how many cases were accepted
        // before.
        std::string listed; // the line `list startup` prints for it, empty: refused
    };
    // The "Own" case gives the file as PATH, so its row has no --desktop even though the file lies
    // in the applications folder. The refused cases are start-up options on the quick-launch list,
    // a stray word, and a value that --wait does not know.
    for (const Case& c : std::vector<Case>{
             {{"add", "--desktop", "term", "startup", "--wait", "window"},
              "Terminal\t/bin/true\t--term\t--wait window --desktop term.desktop"},
             {{"add", "--desktop", "term", "startup", "Named", "--once"},
              "Named\t/bin/true\t--term\t--once --desktop term.desktop"},
             {{"add", "startup", "--desktop", "term", "--wait", "exit", "--timeout", "5"},
              "Terminal\t/bin/true\t--term\t--wait exit --timeout 5 --desktop term.desktop"},
             {{"add", "startup", "--desktop", file, "Mine", "--only-on", "x11"},
              "Mine\t/bin/true\t--term\t--only-on x11 --desktop term.desktop"},
             {{"add", "startup", "Own", file, "-v", "--restart", "on-failure"},
              "Own\t/bin/true\t--term -v\t--restart on-failure"},
             {{"add", "--desktop", "term", "quick", "--once"}, ""},
             {{"add", "quick", "--desktop", "term", "--wait", "exit"}, ""},
             {{"add", "--desktop", "term", "startup", "Named", "stray"}, ""},
             {{"add", "--desktop", "term", "startup", "--wait", "sometimes"}, ""},
         }) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args.back());
        // Uses Run rather than List, so the rows are compared exactly as printed, with the options
        // column untouched.
        std::string before = Run({"list", "startup"}).out;
        CliResult result = Run(c.args);
        std::string after = Run({"list", "startup"}).out;
        if (c.listed.empty()) {
            // Status 2 stands for a command line that makes no sense; an application that cannot
            // be added gives 1, as the next test shows. Neither list may have changed.
            EXPECT_EQ(result.status, 2) << result.err;
            EXPECT_EQ(after, before);
            EXPECT_EQ(Run({"list", "quick"}).out, "");
        } else {
            EXPECT_EQ(result.status, 0) << result.err;
            // Cutting off the old listing leaves the new row, and substr(2) then drops its key and
            // tab, as in "0\t". This needs keys of one digit, so at most ten cases may be
            // accepted; now there are five, with keys 0 to 4.
            EXPECT_EQ(after.substr(before.size()).substr(2), c.listed + "\n");
        }
    }
}

TEST_F(CliDesktop, ApplicationsThatCannotBeAddedAreRefusedWithTheReason) {
    // TryExec names a program that must exist for the application to count as installed. Here it
    // does not, so the entry is treated like an unknown ID.
    world.WriteApplication("gone.desktop", "Name=Gone\nTryExec=/nonexistent/gone\nExec=gone\n");
    // An application started over D-Bus alone has no command line that could be stored as path and
    // parameter.
    world.WriteApplication("dbus.desktop", "Name=Bus only\nDBusActivatable=true\n");
    world.WriteApplication("broken.desktop", "Name=Broken\nExec=sh \"unterminated\n");
    world.WriteApplication("uninstalled.desktop", "Name=Uninstalled\nExec=/nonexistent/prog\n");
    // Only the path is wanted from this call; the next line replaces the whole content with an
    // entry of type Link, which is a valid desktop file but no application.
    std::string link = world.WriteEntry(world.home.path, "link.desktop", "Name=Link\n");
    WriteFile(link, "[Desktop Entry]\nType=Link\nName=Link\nURL=file:///\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // The start of the message after "dawnrun: ". When empty, only that prefix and the status
        // are checked.
        std::string message;
    };
    const Case cases[] = {
        {"unknown ID", {"add", "quick", "--desktop", "nosuch"}, "no installed application"},
        {"TryExec missing", {"add", "quick", "--desktop", "gone"}, "no installed application"},
        {"program missing", {"add", "quick", "--desktop", "uninstalled"}, "no installed"},
        {"no Exec line", {"add", "quick", "--desktop", "dbus"}, ""},
        {"unreadable Exec", {"add", "quick", "--desktop", "broken"}, ""},
        {"not an application", {"add", "quick", "--desktop", link}, link + " is not the desktop"},
        {"missing file", {"add", "quick", "--desktop", "/nonexistent.desktop"}, "/nonexistent"},
    };
    // These command lines are well formed, so the refusals give status 1; the malformed ones at
    // the end of the test give 2.
    for (const Case& c : cases) {
        CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.err.rfind("dawnrun: " + c.message, 0), 0u) << c.what << ": " << result.err;
    }
    // The reason is searched for anywhere in the message, since the table leaves this message's
    // beginning open.
    EXPECT_NE(Run({"add", "quick", "--desktop", "dbus"}).err.find("no Exec line"),
              std::string::npos);
    // None of the refusals may leave a half-made entry behind.
    EXPECT_EQ(List("quick"), "");
    // First --desktop without its value, then one word more than ID and name, in both orders of
    // the words.
    EXPECT_EQ(Run({"add", "quick", "--desktop"}).status, 2);
    EXPECT_EQ(Run({"add", "quick", "--desktop", "a", "b", "c"}).status, 2);
    EXPECT_EQ(Run({"add", "--desktop", "a", "quick", "b", "c"}).status, 2);
}

TEST_F(CliDesktop, AProgramThatWillNotStartIsAddedWithAWarningSayingWhy) {
    std::string script = world.home.path + "/script.sh";
    // Mode 0644 lets the script be read but not executed, which gives the first of the warnings.
    WriteFile(script, "#!/bin/sh\n", 0644);
    std::string folder = world.home.path;
    struct Case {
        std::string path;
        std::string warning; // empty: none
    };
    // A path with a slash is looked up as it stands, and a bare name is searched for in PATH,
    // hence the two wordings for a missing program. The last two cases find the shell in both ways
    // and must stay silent.
    const Case cases[] = {
        {script, script + " is not executable, so starting 'P' will fail (the shell reports "
                          "\"Permission denied\")"},
        {folder, folder + " is a folder, not a program, so starting 'P' will fail (the shell "
                          "reports \"Permission denied\")"},
        {"/nonexistent/prog", "/nonexistent/prog does not exist"},
        {"no-such-program-anywhere", "no-such-program-anywhere is not found in PATH"},
        {"/bin/sh", ""},
        {"sh", ""},
    };
    for (const Case& c : cases) {
        CliResult result = Run({"add", "startup", "P", c.path});
        // A warning does not refuse the add: the status is 0 whether or not the program can start.
        EXPECT_EQ(result.status, 0) << c.path;
        if (c.warning.empty())
            EXPECT_EQ(result.err, "") << c.path;
        else
            EXPECT_EQ(result.err.rfind("dawnrun: warning: " + c.warning, 0), 0u)
                << c.path << ": " << result.err;
    }
    // Every case has made an entry, including those that were warned about.
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk().size(), std::size(cases));
}

// The autostart folders of this desktop: the user's entries override the system's of the
// same file name, and only what starts in this desktop is taken.
class CliAutostart : public CliDesktop {
protected:
    // Fills the three autostart folders before each test. The letter in front of a file name fixes
    // its place in the order of import, and the rest of the name tells what the entry is there to
    // check.
    void SetUp() override {
        std::string system = world.SystemConfig() + "/autostart";
        std::string second = world.SecondSystemConfig() + "/autostart";
        std::string own = world.ConfigHome() + "/autostart";
        // Like an application's, the Exec line loses its %U, so the entry is imported with the
        // parameter --plain.
        world.WriteEntry(system, "b-plain.desktop", "Name=Plain\nExec=/bin/true --plain %U\n");
        world.WriteEntry(system, "c-hidden.desktop", "Name=Hidden\nHidden=true\nExec=/bin/true\n");
        world.WriteEntry(system, "d-kde.desktop", "Name=KDE\nOnlyShowIn=KDE;\nExec=/bin/true\n");
        // OnlyShowIn is a list separated by semicolons; this desktop being one of the names is
        // enough.
        world.WriteEntry(system, "e-ours.desktop",
                         "Name=Ours\nOnlyShowIn=GNOME;Dawnrun;\nExec=/bin/true --ours\n");
        world.WriteEntry(system, "f-not-here.desktop",
                         "Name=Not here\nNotShowIn=Dawnrun;\nExec=/bin/true\n");
        world.WriteEntry(system, "g-tryexec.desktop",
                         "Name=Missing\nTryExec=/nonexistent/agent\nExec=/nonexistent/agent\n");
        world.WriteEntry(system, "h-gnome-off.desktop",
                         "Name=Off\nX-GNOME-Autostart-enabled=false\nExec=/bin/true\n");
        // The user switched this system entry off; the second system folder's copy of the
        // plain entry is hidden by the first's.
        world.WriteEntry(system, "i-overridden.desktop", "Name=Overridden\nExec=/bin/true\n");
        // The user's file has no Exec line and needs none: it hides the system's file of the same
        // name as a whole, and Hidden=true switches it off.
        world.WriteEntry(own, "i-overridden.desktop", "Name=Overridden\nHidden=true\n");
        // It runs /bin/false, so the import would visibly differ if this copy won over the first
        // system folder's.
        world.WriteEntry(second, "b-plain.desktop", "Name=Second plain\nExec=/bin/false\n");
        world.WriteEntry(second, "j-second.desktop", "Name=Second\nExec=/bin/true --second\n");
        // The dock's own entry must be left out, or its start-up list would start the dock again.
        world.WriteEntry(system, "dawnrun-dock.desktop", "Name=Dawnrun Dock\nExec=/bin/true\n");
        // The comment and the translated name are there to be found again after --disable has
        // changed the file.
        userEntry = world.WriteEntry(
            own, "a-own.desktop", "# my comment\nName=Own\nName[de]=Eigen\nExec=/bin/true --own\n");
    }
    std::string userEntry;
};

TEST_F(CliAutostart, AppendsWhatStartsHereInFileNameOrderOnce) {
    // This entry has the path and parameter of e-ours.desktop under another name. The import goes
    // by what is run, so "Ours" is not added a second time.
    SaveList(ListKind::Startup, {{"Already", "/bin/true", "--ours"}});
    // The order is that of the file names across all folders: a-own from the user's, b-plain from
    // the first system folder, j-second from the second.
    const std::string expected = "0\tAlready\t/bin/true\t--ours\n"
                                 "1\tOwn\t/bin/true\t--own\n"
                                 "2\tPlain\t/bin/true\t--plain\n"
                                 "3\tSecond\t/bin/true\t--second\n";
    // The dry run already names the key an entry would get: 1 for Own, because "Already" holds key
    // 0. The list read afterwards is still the old one.
    CliResult dry = Run({"import-autostart", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("would add key 1: Own (" + userEntry + ")"), std::string::npos)
        << dry.out;
    EXPECT_EQ(List("startup"), "0\tAlready\t/bin/true\t--ours\n");

    CliResult result = Run({"import-autostart"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(List("startup"), expected);
    // Each entry passed over must be named together with its reason. These are the beginnings of
    // the messages, so some are cut before their end.
    for (const char* skipped :
         {"c-hidden.desktop: switched off (Hidden=true)", "d-kde.desktop: not for this desktop",
          "f-not-here.desktop: not for this desktop",
          "g-tryexec.desktop: not an application that can run here",
          "h-gnome-off.desktop: switched off (X-GNOME-Autostart-enabled",
          "i-overridden.desktop: switched off (Hidden=true)",
          "dawnrun-dock.desktop: the Dawnrun Dock itself"})
        EXPECT_NE(result.out.find(skipped), std::string::npos) << skipped << "\n" << result.out;
    // A second import finds all its entries in the list and adds nothing.
    EXPECT_EQ(Run({"import-autostart"}).status, 0);
    EXPECT_EQ(List("startup"), expected);
}

TEST_F(CliAutostart, DisableSwitchesThemOffForTheSessionAndKeepsTheUsersOwnLines) {
    CliResult result = Run({"import-autostart", "--disable"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The user's own file is changed in place: it gains Hidden=true and keeps its comment and
    // translation.
    std::string own = ReadFile(userEntry);
    EXPECT_NE(own.find("# my comment"), std::string::npos) << own;
    EXPECT_NE(own.find("Name[de]=Eigen"), std::string::npos) << own;
    EXPECT_NE(own.find("Hidden=true"), std::string::npos) << own;
    // A system entry is switched off by a file of the same name in the user's folder, which
    // overrides it. The text inside also tells the user how to undo that.
    std::string override = ReadFile(world.ConfigHome() + "/autostart/b-plain.desktop");
    EXPECT_NE(override.find("Hidden=true"), std::string::npos) << override;
    EXPECT_NE(override.find("Delete this file"), std::string::npos) << override;
    EXPECT_TRUE(std::filesystem::exists(world.ConfigHome() + "/autostart/e-ours.desktop"));
    // Entries that were skipped get no override; only what the list has taken over is switched
    // off.
    EXPECT_FALSE(std::filesystem::exists(world.ConfigHome() + "/autostart/d-kde.desktop"));
    EXPECT_FALSE(std::filesystem::exists(world.ConfigHome() + "/autostart/dawnrun-dock.desktop"));
    // The system's own file is left alone.
    EXPECT_EQ(ReadFile(world.SystemConfig() + "/autostart/b-plain.desktop").find("Hidden"),
              std::string::npos);
    // Now switched off, they are skipped; the list keeps them once.
    std::string list = List("startup");
    EXPECT_EQ(Run({"import-autostart", "--disable"}).status, 0);
    EXPECT_EQ(List("startup"), list);
    // Four rows: Own, Plain, Ours and Second. Ours is among them because the list started out
    // empty here.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4);
}

TEST_F(CliAutostart, DryRunWithDisableWritesNothing) {
    CliResult result = Run({"import-autostart", "--dry-run", "--disable"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("would switch off"), std::string::npos);
    EXPECT_EQ(ReadFile(userEntry).find("Hidden"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(world.ConfigHome() + "/autostart/b-plain.desktop"));
    // Not even an empty start-up list may be created.
    EXPECT_FALSE(std::filesystem::exists(world.home.Startup()));
}

// Whoever can write an override chooses what runs at the next log-in: written 0600 whatever
// the umask, in a folder made 0700. A symbolic link of the user's gives way to an override,
// and the file it led to is named and left as it is.
TEST_F(CliAutostart, OverridesArePrivateUnderAnyUmaskAndALinkGivesWayToOne) {
    // Clears the umask for one scope. The destructor brings the old one back, also when a failed
    // ASSERT leaves the test early.
    struct Umask {
        // umask returns the mask it replaces, so one call both saves and sets it.
        mode_t old = umask(0);
        ~Umask() { umask(old); }
    };
    const std::string own = world.ConfigHome() + "/autostart";
    // With the folder gone the command has to create it itself, so its mode can be checked. The
    // user's entries written by SetUp go with it.
    std::filesystem::remove_all(own);
    {
        // With no umask nothing is taken away from the modes a program asks for, so the 0700 and
        // 0600 below must be what the command itself sets.
        Umask everyoneMayWrite;
        CliResult result = Run({"import-autostart", "--disable"});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    EXPECT_EQ(PermissionBits(own), 0700u);
    for (const char* name : {"b-plain.desktop", "e-ours.desktop", "j-second.desktop"}) {
        EXPECT_EQ(PermissionBits(own + "/" + name), 0600u) << name;
        EXPECT_NE(ReadFile(own + "/" + name).find("Hidden=true"), std::string::npos) << name;
    }

    // The user's own entry, writable by anyone, and one linked to an application's file.
    const std::string mine =
        world.WriteEntry(own, "a-mine.desktop", "Name=Mine\nExec=/bin/true --mine\n");
    // A file that exists already keeps its mode when it is merely written to, so 0666 here shows
    // whether switching off also narrows the rights.
    chmod(mine.c_str(), 0666);
    const std::string application =
        world.WriteApplication("k-linked.desktop", "Name=Linked\nExec=/bin/true --linked\n");
    // Kept to prove at the end that the file behind the link was not written through it.
    const std::string before = ReadFile(application);
    const std::string link = own + "/k-linked.desktop";
    std::filesystem::create_symlink(application, link);
    CliResult dry = Run({"import-autostart", "--dry-run", "--disable"});
    EXPECT_NE(dry.out.find("would switch off " + link + ", a symbolic link to " + application),
              std::string::npos)
        << dry.out;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Declared outside the block so that the old umask is back before the checks, while the result
    // is still at hand.
    CliResult result;
    {
        Umask everyoneMayWrite;
        result = Run({"import-autostart", "--disable"});
    }
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("switched off with " + link +
                              ", which takes the place of a symbolic link to " + application +
                              " (that file is left as it is)"),
              std::string::npos)
        << result.out;
    // The mode went from 0666 to 0600, and the user's Exec line is still in the file.
    EXPECT_EQ(PermissionBits(mine), 0600u);
    EXPECT_NE(ReadFile(mine).find("Exec=/bin/true --mine"), std::string::npos);
    // is_symlink looks at the name itself and does not follow it: a regular file now stands where
    // the link was.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(PermissionBits(link), 0600u);
    const std::string override = ReadFile(link);
    EXPECT_NE(override.find("Hidden=true"), std::string::npos) << override;
    // The override names the file the link led to, so the user can restore the link by hand.
    EXPECT_NE(override.find("symbolic link to " + application), std::string::npos) << override;
    EXPECT_EQ(ReadFile(application), before);
    // Nothing but the entries is left in the folder.
    for (const auto& item : std::filesystem::directory_iterator(own))
        EXPECT_TRUE(item.path().string().ends_with(".desktop")) << item.path();
}

} // namespace
