// Applications started from their desktop entries must start what the desktop's own launcher
// starts: GLib's, run as an oracle on the same entries, with a recorder in place of every
// program that writes down its name, its arguments, its folder and the entry it was told of.
#include "desktop/DesktopStart.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <set>

#include "desktop/DesktopWorld.h"
#include "desktop/GObjectPointer.h"
#include "desktop/TerminalCommand.h"

namespace {

// Carries the path of the record file through the environment to the recorder scripts. The script
// below spells the same name in its redirection, so the two must change together.
constexpr const char* RECORD_VARIABLE = "DAWNRUN_ORACLE_RECORD";
// Needs nothing from PATH: printf and pwd are the shell's own.
constexpr const char* RECORDER =
    "#!/bin/sh\n"
    "{ printf '%s\\n' \"${0##*/}\"\n"
    "  for word in \"$@\"; do printf '<%s>' \"$word\"; done\n"
    "  printf '\\n%s\\n%s\\n' \"$(pwd -P)\" \"$GIO_LAUNCHED_DESKTOP_FILE\"\n"
    "} > \"$DAWNRUN_ORACLE_RECORD\"\n";

// Runs two launcher programs one after the other on the same entries, PATH and record file, and
// compares the text each leaves behind. Both inherit what SetUp puts in the environment, so a
// difference in the text comes from the launchers and not from their surroundings.
class DesktopStart : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin);
        // Only the recorders are programs: neither launcher can start anything real.
        world.environment.Set("PATH", bin);
        // A TERMINAL inherited from whoever runs the tests could change which terminal is chosen
        // for Terminal=true entries.
        world.environment.Unset("TERMINAL");
        world.environment.Set(RECORD_VARIABLE, record);
        // No session bus: a D-Bus activatable entry is started by its Exec line.
        world.environment.Set("DBUS_SESSION_BUS_ADDRESS",
                              "unix:path=" + world.home.path + "/no-bus");
    }

    // Every program gets the same script, which tells its name from $0. Recorders stay in the
    // folder for the rest of the test, so later cases also find the programs of earlier ones.
    void AddRecorders(const std::vector<std::string>& programs) {
        for (const std::string& program : programs)
            WriteFile(bin + "/" + program, RECORDER, 0755);
    }

    // What the recorder wrote for the start of `desktopId` by `launcher`, which waits for
    // the program it started.
    std::string Starts(const char* launcher, const std::string& desktopId) {
        // Both launchers write to this one file. Without the removal, a launch that starts nothing
        // would be credited with the record of the launch before it.
        std::filesystem::remove(record);
        ExitWaiter waiter;
        pid_t pid = StartProgram({launcher, desktopId}, waiter.Callback());
        EXPECT_TRUE(waiter.Wait(pid)) << launcher << " " << desktopId;
        // A recorder writes its program's name first, so a text that begins with a parenthesis
        // means that no recorder ran. The tests below rely on this marker.
        return std::filesystem::exists(record) ? ReadFile(record) : "(nothing started)";
    }
    std::string GLibStarts(const std::string& desktopId) {
        return Starts(GLIB_LAUNCH_ORACLE, desktopId);
    }
    std::string DawnrunStarts(const std::string& desktopId) {
        return Starts(DESKTOP_START_SUBJECT, desktopId);
    }

    // Must stay the first member: the initialisers of bin and record read world.home.path, and
    // members are initialised in the order of their declaration.
    DesktopWorld world;
    std::string bin = world.home.path + "/bin";
    std::string record = world.home.path + "/record";
};

struct EntryCase {
    const char* rule;
    std::string lines; // after Type=Application
    // The recorders to install before the entry is started: its own program and whatever else the
    // launch needs, such as xterm for Terminal=true.
    std::vector<std::string> programs;
};

TEST_F(DesktopStart, EdgeCasesStartWhatGLibStarts) {
    // The blank in the name shows that Path is taken whole and not split into words.
    const std::string folder = world.home.path + "/work folder";
    std::filesystem::create_directories(folder);
    const std::vector<EntryCase> cases = {
        {"codes for files vanish, %i %c %k are the icon, the name and the file",
         "Name=Viewer\nIcon=viewer\nExec=prog %f %F %u %U %i %c %k %d %D %n %N %v %m\n",
         {"prog"}},
        {"%% is a percent sign, a lone % at the end stays, an unknown code vanishes",
         "Name=P\nExec=prog 100%% %%f a%zb 50%\n",
         {"prog"}},
        {"the name and icon are quoted, also inside the line's own quotes",
         "Name=Dave's \"App\" $HOME\nIcon=my icon\nExec=prog --title=%c \"--name=%c\" '%i' %i\n",
         {"prog"}},
        {"an icon given as a file name loses its suffix, a path keeps it",
         "Name=I\nIcon=viewer.png\nExec=prog %i\n",
         {"prog"}},
        {"an icon path stays whole",
         "Name=I\nIcon=/opt/icons/viewer.svg\nExec=prog %i\n",
         {"prog"}},
        {"no icon: %i leaves nothing", "Name=I\nExec=prog %i end\n", {"prog"}},
        {"quoting: double, single, escaped blanks and empty words",
         "Name=Q\nExec=\"prog\" \"a b\" 'c d' e\\\\ f '' \"\" \"x\\\\\"y\"\n",
         {"prog"}},
        {"Path is the working folder", "Name=W\nPath=" + folder + "\nExec=prog here\n", {"prog"}},
        {"Terminal=true runs it in the terminal",
         "Name=T\nTerminal=true\nExec=prog -x %f\n",
         {"prog", "xterm"}},
        {"Terminal and Path together",
         "Name=TP\nTerminal=true\nPath=" + folder + "\nExec=prog\n",
         {"prog", "xterm"}},
        {"an env prefix is a program like any other",
         "Name=E\nExec=env FOO=1 BAR=\"a b\" prog --x %U\n",
         {"env", "prog"}},
        {"D-Bus activatable without a bus: its Exec line",
         "Name=D\nDBusActivatable=true\nExec=prog --gapplication-service\n",
         {"prog"}},
        {"TryExec names a program to look for, not the one to start",
         "Name=TE\nTryExec=other\nExec=prog\n",
         {"prog", "other"}},
    };
    int number = 0;
    for (const EntryCase& c : cases) {
        // Each case gets a desktop ID of its own, org.example.Case0.desktop,
        // org.example.Case1.desktop and so on, so no entry replaces an earlier one.
        std::string id = "org.example.Case" + std::to_string(number++) + ".desktop";
        world.WriteApplication(id, c.lines);
        AddRecorders(c.programs);
        // Kept as text before GLib's turn, because the next start removes the record file.
        std::string started = DawnrunStarts(id);
        EXPECT_EQ(started, GLibStarts(id)) << c.rule;
        // Equality alone would also hold if neither launcher started anything, as both would give
        // "(nothing started)". rfind with position 0 looks only at the beginning of the text and
        // returns 0 when it opens with a parenthesis.
        EXPECT_NE(started.rfind("(", 0), 0u) << c.rule << ": " << started;
    }
}

struct CorpusEntry {
    // Used only to tell in the failure message which package brings the entry.
    const char* package; // that install-deps.sh installs for the tests
    const char* id;
};

const CorpusEntry CORPUS[] = {
    {"htop", "htop.desktop"},
    {"dconf-editor", "ca.desrt.dconf-editor.desktop"},
    {"xterm", "debian-xterm.desktop"},
    {"xterm", "debian-uxterm.desktop"},
    {"foot", "foot.desktop"},
    {"foot", "foot-server.desktop"},
    {"tint2", "tint2conf.desktop"},
    {"lxpanel", "lxde-x-terminal-emulator.desktop"},
    {"lxpanel", "lxde-x-www-browser.desktop"},
    {"openbox", "openbox.desktop"},
    {"xfwm4", "xfce-wm-settings.desktop"},
    {"imagemagick", "display-im6.q16.desktop"},
    {"kwin-wayland", "kcm_kwinrules.desktop"},
    {"kwin-wayland", "org.kde.kwalletd5.desktop"},
};

// A copy of an installed entry whose programs are recorders: a program given by its path
// is given by its name instead, which PATH then finds among the recorders.
std::vector<std::string> CopyWithRecorders(const std::string& from, const std::string& to) {
    KeyFilePointer file(g_key_file_new());
    // Keeping translations makes the saved copy hold the names in every language; GLib otherwise
    // drops those outside the current locale. A file that cannot be read gives an empty list,
    // which the caller's assertion reports.
    if (!g_key_file_load_from_file(file.get(), from.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return {};
    std::vector<std::string> programs;
    // Exec comes before TryExec so that the first name in the list is the program the entry
    // starts, which the caller checks the record against.
    for (const char* key : {"Exec", "TryExec"}) {
        GCharPointer value(g_key_file_get_string(file.get(), "Desktop Entry", key, nullptr));
        gchar** argv = nullptr;
        // A key that is absent or cannot be split is left as it is in the copy. argv is still null
        // then, so there is nothing to free.
        if (!value || !g_shell_parse_argv(value.get(), nullptr, &argv, nullptr))
            continue;
        std::string line = value.get(), program = argv[0];
        g_strfreev(argv);
        // For "/usr/bin/foot --server" the name is "foot" and the line becomes "foot --server".
        // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
        std::string name = program.substr(program.rfind('/') + 1);
        line.replace(line.find(program), program.size(), name);
        g_key_file_set_string(file.get(), "Desktop Entry", key, line.c_str());
        // The same name may be added twice, once for each key; AddRecorders then just writes the
        // same script again.
        programs.push_back(name);
    }
    g_key_file_save_to_file(file.get(), to.c_str(), nullptr);
    return programs;
}

TEST_F(DesktopStart, InstalledEntriesStartWhatGLibStarts) {
    // CopyWithRecorders saves into this folder and does not create it.
    std::filesystem::create_directories(world.SystemData() + "/applications");
    // For entries with Terminal=true, whose own program is not a terminal.
    AddRecorders({"xterm"});
    for (const CorpusEntry& entry : CORPUS) {
        std::string installed = std::string("/usr/share/applications/") + entry.id;
        if (!std::filesystem::exists(installed)) {
            ADD_FAILURE() << installed << " is missing: tools/install-deps.sh test installs "
                          << entry.package;
            // A missing package fails the test, but the remaining entries are still compared.
            continue;
        }
        std::vector<std::string> programs =
            CopyWithRecorders(installed, world.SystemData() + "/applications/" + entry.id);
        // Also guards programs[0] below.
        ASSERT_FALSE(programs.empty()) << entry.id;
        AddRecorders(programs);
        std::string started = DawnrunStarts(entry.id);
        EXPECT_EQ(started, GLibStarts(entry.id)) << entry.id;
        // Either the entry's own program was started directly, or xterm was started with -e as its
        // first argument, which the recorder writes as <-e> on its second line.
        EXPECT_TRUE(started.rfind(programs[0] + "\n", 0) == 0 ||
                    started.rfind("xterm\n<-e>", 0) == 0)
            << entry.id << " started " << started;
    }
}

TEST_F(DesktopStart, WhatCannotStartIsRefusedWithTheReason) {
    // prog is there but no terminal is, so top.desktop can fail only for want of a terminal.
    AddRecorders({"prog"});
    world.WriteApplication("top.desktop", "Name=Top\nTerminal=true\nExec=prog\n");
    // GLib takes an entry whose program is not installed for no application.
    world.WriteApplication("missing-program.desktop", "Name=M\nExec=not-installed-program\n");
    struct Case {
        const char* id;
        const char* reason;
    };
    // The last two cases expect the message to name the desktop ID; org.example.Never.desktop is
    // never written.
    for (const Case& c : {Case{"top.desktop", "no terminal is installed"},
                          Case{"org.example.Never.desktop", "org.example.Never.desktop"},
                          Case{"missing-program.desktop", "missing-program.desktop"}}) {
        std::string started = DawnrunStarts(c.id);
        // Starts itself returns only "(nothing started)" or the contents of the record file, so
        // the refusal is text that the launcher left in that file.
        EXPECT_EQ(started.rfind("(refused: ", 0), 0u) << c.id << ": " << started;
        EXPECT_NE(started.find(c.reason), std::string::npos) << c.id << ": " << started;
    }
}

// The desktop's own choice first, then the user's, then the distribution's, then any.
TEST_F(DesktopStart, TheTerminalIsTheFirstOfTheUsersChoices) {
    struct Case {
        std::vector<std::string> installed;
        const char* terminalVariable; // nullptr: unset
        // The words that go before the program's own, with the option that the terminal takes a
        // command after, if it needs one.
        std::vector<std::string> prefix;
    };
    // The order of installed has no influence: xfce4-terminal is listed before konsole, yet
    // konsole is expected. A TERMINAL that is not installed is passed over for the next choice.
    const std::vector<Case> cases = {
        {{"xdg-terminal-exec", "x-terminal-emulator", "xterm"}, "foot", {"xdg-terminal-exec"}},
        {{"x-terminal-emulator", "foot", "xterm"}, "foot", {"foot", "-e"}},
        {{"x-terminal-emulator", "xterm"}, "not-installed", {"x-terminal-emulator", "-e"}},
        {{"kitty", "xterm"}, nullptr, {"kitty"}},
        {{"gnome-terminal", "xterm"}, nullptr, {"gnome-terminal", "--"}},
        {{"xfce4-terminal", "konsole"}, nullptr, {"konsole", "-e"}},
        {{"xfce4-terminal"}, nullptr, {"xfce4-terminal", "-x"}},
        {{"xterm"}, nullptr, {"xterm", "-e"}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, or a terminal from an earlier one, such as xdg-terminal-exec,
        // would still be found and win.
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        AddRecorders(c.installed);
        if (c.terminalVariable)
            world.environment.Set("TERMINAL", c.terminalVariable);
        else
            world.environment.Unset("TERMINAL");
        // Called in the test's own process, so it sees the PATH and TERMINAL set here directly.
        EXPECT_EQ(TerminalPrefix(), c.prefix) << c.installed[0];
    }
    // PATH now names a folder that does not exist and the last case left TERMINAL unset, so there
    // is no terminal to find.
    std::filesystem::remove_all(bin);
    EXPECT_EQ(TerminalPrefix(), std::nullopt);
}

} // namespace
