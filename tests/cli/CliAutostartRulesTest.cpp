// import-autostart decides each entry as the session would: a table of entries of our own for
// every rule, for GNOME, KDE, XFCE and no desktop at all, and the same entries and those of
// installed Debian packages held against systemd's own autostart generator.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "CliRunner.h"
#include "desktop/DesktopWorld.h"
#include "launch/ListFile.h"

namespace {

// Writes desktop entries into a DesktopWorld, runs `import-autostart --dry-run` there and parses
// its lines into one verdict per entry file. One test holds verdicts and reasons against RULES for
// each of DESKTOPS; others import for real or vary settings and session names. The AutostartOracle
// tests run systemd's generator on the same folders, evaluate the ExecCondition commands of the
// units it links, and expect both sides to start the same entries, but for the differences
// ChosenDifference knows. They skip where the generator is not installed.
constexpr const char* GENERATOR =
    "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";
// The folder the generator links the units it would start into.
constexpr const char* AUTOSTART_WANTS = "xdg-desktop-autostart.target.wants";

// XDG_CURRENT_DESKTOP for each column of the table; nullptr: unset.
constexpr std::array<const char*, 4> DESKTOPS = {"GNOME", "KDE", "XFCE", nullptr};

// A null pointer must not reach std::string, and the unset case needs a name in the failure
// messages.
std::string DesktopName(const char* desktop) {
    return desktop ? desktop : "(unset)";
}

// One entry of the table: its lines, whether it is imported under each of DESKTOPS, and a
// part of the reason the dry run gives (where it is left out, `outReason` when given).
struct RuleCase {
    const char* file;
    const char* lines;
    // In the order of DESKTOPS; the table test uses one index for both.
    std::array<bool, 4> imported;
    // Looked for anywhere in the entry's dry-run line, whichever way the verdict goes, unless
    // outReason replaces it for the columns that are OUT.
    const char* reason;
    // Needed where the wording depends on the verdict: under GNOME g-only-gnome "names this
    // desktop", under KDE it is "not for this desktop".
    const char* outReason = nullptr;
};

constexpr bool IN = true, OUT = false;

// The outcomes lean on what AutostartRules::SetUp lays out: dawnrun-marker exists, so if-exists
// holds and unless-exists does not; dawnrunrc sets Enabled in [Basic Settings]; and
// DESKTOP_SESSION is gnome in each column, so the two session rows turn on the desktop alone. The
// file names must differ, as the verdicts are found by them.
const RuleCase RULES[] = {
    {"a-plain.desktop", "Exec=/bin/true --plain\n", {IN, IN, IN, IN}, "starts in every desktop"},
    {"b-phase.desktop",
     "Exec=/bin/true\nX-GNOME-Autostart-Phase=Initialization\n",
     {OUT, OUT, OUT, OUT},
     "X-GNOME-Autostart-Phase=Initialization"},
    {"b-phase-empty.desktop",
     "Exec=/bin/true\nX-GNOME-Autostart-Phase=\n",
     {OUT, OUT, OUT, OUT},
     "in a phase of its own"},
    {"c-hidden-under-systemd.desktop",
     "Exec=/bin/true\nX-GNOME-HiddenUnderSystemd=true\n",
     {OUT, OUT, OUT, OUT},
     "X-GNOME-HiddenUnderSystemd=true"},
    {"d-systemd-skip.desktop",
     "Exec=/bin/true\nX-systemd-skip=true\n",
     {OUT, OUT, OUT, OUT},
     "X-systemd-skip=true"},
    {"d-systemd-skip-yes.desktop",
     "Exec=/bin/true\nX-systemd-skip=yes\n",
     {OUT, OUT, OUT, OUT},
     "X-systemd-skip=true"},
    {"e-hidden-yes.desktop", "Exec=/bin/true\nHidden=yes\n", {OUT, OUT, OUT, OUT}, "Hidden=true"},
    {"f-enabled-false.desktop",
     "Exec=/bin/true\nX-GNOME-Autostart-enabled=false\n",
     {OUT, OUT, OUT, OUT},
     "X-GNOME-Autostart-enabled=false"},
    {"g-only-gnome.desktop",
     "Exec=/bin/true --gnome\nOnlyShowIn=GNOME;\n",
     {IN, OUT, OUT, OUT},
     "OnlyShowIn=GNOME; names this desktop",
     "not for this desktop (OnlyShowIn=GNOME;)"},
    {"h-not-kde.desktop",
     "Exec=/bin/true --not-kde\nNotShowIn=KDE;\n",
     {IN, OUT, IN, IN},
     "NotShowIn=KDE; does not name this desktop",
     "not for this desktop (NotShowIn=KDE;)"},
    {"i-only-xfce-kde.desktop",
     "Exec=/bin/true --xfce-kde\nOnlyShowIn=XFCE;KDE;\n",
     {OUT, IN, IN, OUT},
     "OnlyShowIn"},
    {"j-if-exists.desktop",
     "Exec=/bin/true --if\nAutostartCondition=if-exists dawnrun-marker\n",
     {IN, IN, IN, IN},
     "dawnrun-marker exists"},
    // GNOME takes even a name that starts with "/" in the user's configuration folder.
    {"j-if-exists-slash.desktop",
     "Exec=/bin/true --slash\nAutostartCondition=if-exists /dawnrun-marker\n",
     {IN, IN, IN, IN},
     "/.config/dawnrun-marker exists"},
    {"k-unless-exists.desktop",
     "Exec=/bin/true\nAutostartCondition=unless-exists dawnrun-marker\n",
     {OUT, OUT, OUT, OUT},
     "AutostartCondition=unless-exists dawnrun-marker does not hold"},
    {"l-if-exists-missing.desktop",
     "Exec=/bin/true\nAutostartCondition=IF-EXISTS no-such\n",
     {OUT, OUT, OUT, OUT},
     "no-such does not exist"},
    {"m-gsettings-not-installed.desktop",
     "Exec=/bin/true\nAutostartCondition=GSettings org.example.dawnrun.absent enabled\n",
     {OUT, OUT, OUT, OUT},
     "cannot be evaluated here, so it is left out"},
    {"n-if-session.desktop",
     "Exec=/bin/true --session\nAutostartCondition=GNOME3 if-session gnome\n",
     {IN, OUT, OUT, OUT},
     "GNOME3 if-session gnome"},
    {"o-unless-session.desktop",
     "Exec=/bin/true --unless\nAutostartCondition=GNOME3 unless-session gnome\n",
     {OUT, IN, IN, IN},
     "GNOME3 unless-session gnome"},
    {"p-unknown-condition.desktop",
     "Exec=/bin/true\nAutostartCondition=if-moon-is-full\n",
     {OUT, OUT, OUT, OUT},
     "is not a condition this version knows"},
    {"q-kde-condition.desktop",
     "Exec=/bin/true --kde\nX-KDE-autostart-condition=dawnrunrc:Basic Settings:Enabled:false\n",
     {IN, IN, IN, IN},
     "Enabled of [Basic Settings] in"},
    {"r-kde-default.desktop",
     "Exec=/bin/true\nX-KDE-autostart-condition=dawnrunrc:Basic Settings:Missing:false\n",
     {OUT, OUT, OUT, OUT},
     "Missing of [Basic Settings] is not set in dawnrunrc, so false"},
    {"s-kde-malformed.desktop",
     "Exec=/bin/true\nX-KDE-autostart-condition=dawnrunrc:General\n",
     {OUT, OUT, OUT, OUT},
     "is not of the form FILE:GROUP:KEY:DEFAULT"},
    {"t-delay-restart.desktop",
     "Exec=/bin/true --delayed\nX-GNOME-Autostart-Delay=7\nX-GNOME-AutoRestart=true\n",
     {IN, IN, IN, IN},
     "restarts when it fails (X-GNOME-AutoRestart=true)"},
    {"u-tryexec-missing.desktop",
     "Exec=/bin/true\nTryExec=/nonexistent/dawnrun-agent\n",
     {OUT, OUT, OUT, OUT},
     "not an application that can run here"},
    {"v-gnome-phase.desktop",
     "Exec=/bin/true\nOnlyShowIn=GNOME;\nX-GNOME-Autostart-Phase=Applications\n",
     {OUT, OUT, OUT, OUT},
     "X-GNOME-Autostart-Phase=Applications"},
};

// Each entry the dry run names, with whether it would be added and the reason it gives.
struct DryRunVerdict {
    // The defaults double as the verdict of an entry the dry run did not name: not imported, no
    // line.
    bool imported = false;
    std::string line;
};

// Two kinds of line give a verdict, "skipped PATH: reason" and "would add key N: NAME (PATH):
// reason"; other lines are passed over. The path is the key, and the whole line is kept so that a
// test can search it for the reason.
std::map<std::string, DryRunVerdict> ParseDryRun(const std::string& out) {
    std::map<std::string, DryRunVerdict> verdicts;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("skipped ")) {
            const size_t start = std::strlen("skipped ");
            size_t end = line.find(".desktop: ");
            // For "skipped /a/b.desktop: why" start is 8 and end is 12, so 12 + 8 - 8 = 12
            // characters are taken: "/a/b.desktop".
            if (end != std::string::npos)
                verdicts[line.substr(start, end + std::strlen(".desktop") - start)] = {false, line};
        } else if (line.starts_with("would add key ")) {
            // Searching for the slash as well steps over a parenthesis in the entry's name. A
            // delay's own line has no path, so it adds no verdict and the count stays one per
            // entry file.
            size_t start = line.find(" (/");
            size_t end = line.find(".desktop): ", start);
            if (start != std::string::npos && end != std::string::npos) {
                start += std::strlen(" (");
                verdicts[line.substr(start, end + std::strlen(".desktop") - start)] = {true, line};
            }
        }
    }
    return verdicts;
}

class AutostartRules : public testing::Test {
protected:
    void SetUp() override {
        world.environment.Set("DESKTOP_SESSION", "gnome");
        WriteFile(world.ConfigHome() + "/dawnrun-marker", "");
        // [General] holds the opposite value, so a reader that ignores the group fails on
        // q-kde-condition. The [$i] is KDE's mark for a locked key and no part of its name.
        WriteFile(world.ConfigHome() + "/dawnrunrc", "# KDE's own form\n[General]\nEnabled=false\n"
                                                     "[Basic Settings]\nEnabled[$i]=true\n");
    }
    std::string SystemAutostart() const { return world.SystemConfig() + "/autostart"; }
    void WriteRules() {
        for (const RuleCase& rule : RULES)
            world.WriteEntry(SystemAutostart(), rule.file,
                             std::string("Name=") + rule.file + "\n" + rule.lines);
    }
    // A null desktop unsets the variable, which is a different case from setting it to an empty
    // string.
    void SetDesktop(const char* desktop) {
        if (desktop)
            world.environment.Set("XDG_CURRENT_DESKTOP", desktop);
        else
            world.environment.Unset("XDG_CURRENT_DESKTOP");
    }
    std::map<std::string, DryRunVerdict> DryRun(const char* desktop) {
        SetDesktop(desktop);
        CliResult result = RunCli({"import-autostart", "--dry-run"}, &world.home);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // with a result does not allow.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "") << DesktopName(desktop);
        return ParseDryRun(result.out);
    }

    DesktopWorld world;
};

TEST_F(AutostartRules, EachRuleDecidesAsTheSessionDoesAndTheDryRunSaysWhy) {
    WriteRules();
    for (size_t column = 0; column < DESKTOPS.size(); ++column) {
        std::map<std::string, DryRunVerdict> verdicts = DryRun(DESKTOPS[column]);
        // Together with the lookup below this means that each row is named and nothing else is.
        EXPECT_EQ(verdicts.size(), std::size(RULES));
        for (const RuleCase& rule : RULES) {
            SCOPED_TRACE(DesktopName(DESKTOPS[column]) + " " + rule.file);
            auto found = verdicts.find(SystemAutostart() + "/" + rule.file);
            ASSERT_NE(found, verdicts.end());
            EXPECT_EQ(found->second.imported, rule.imported[column]) << found->second.line;
            // IN columns take `reason`; OUT columns take outReason if the row has one and `reason`
            // if not.
            const char* reason =
                rule.imported[column] || !rule.outReason ? rule.reason : rule.outReason;
            // After a wrong verdict the reason would not fit either, and the failure above already
            // prints the line.
            if (found->second.imported == rule.imported[column]) {
                EXPECT_NE(found->second.line.find(reason), std::string::npos) << found->second.line;
            }
        }
    }
}

// A delay becomes a Delay entry just before its program, a restart the entry's option; an
// entry already in the list gets neither a second time.
TEST_F(AutostartRules, DelayAndRestartBecomeEntriesOfTheList) {
    world.WriteEntry(SystemAutostart(), "a-first.desktop", "Name=First\nExec=/bin/true --first\n");
    world.WriteEntry(SystemAutostart(), "b-later.desktop",
                     "Name=Later\nExec=/bin/true --later\nX-GNOME-Autostart-Delay=7\n"
                     "X-GNOME-AutoRestart=true\n");
    // "soon" is no number and false asks for no restart, so this entry is expected to come in
    // plain, with neither a Delay nor an option.
    world.WriteEntry(SystemAutostart(), "c-odd-delay.desktop",
                     "Name=Odd\nExec=/bin/true --odd\nX-GNOME-Autostart-Delay=soon\n"
                     "X-GNOME-AutoRestart=false\n");
    CliResult dry = RunCli({"import-autostart", "--dry-run"}, &world.home);
    EXPECT_NE(dry.out.find("would add key 1: a delay of 7 seconds before Later "
                           "(X-GNOME-Autostart-Delay)"),
              std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find("would add key 2: Later ("), std::string::npos) << dry.out;
    EXPECT_FALSE(std::filesystem::exists(world.home.Startup()));

    CliResult result = RunCli({"import-autostart"}, &world.home);
    ASSERT_EQ(result.status, 0) << result.err;
    // The columns are key, name, program, arguments and options, with tabs between. Later's delay
    // takes key 1, with its seconds in the arguments column, and so pushes Later itself to key 2
    // and Odd to key 3.
    const std::string expected = "0\tFirst\t/bin/true\t--first\t\n"
                                 "1\tDelay\t\t7\t\n"
                                 "2\tLater\t/bin/true\t--later\t--restart on-failure\n"
                                 "3\tOdd\t/bin/true\t--odd\t\n";
    EXPECT_EQ(RunCli({"list", "startup"}, &world.home).out, expected);
    EXPECT_EQ(RunCli({"import-autostart"}, &world.home).status, 0);
    EXPECT_EQ(RunCli({"list", "startup"}, &world.home).out, expected);
}

// A GSettings condition reads the user's settings through the settings back end; with none
// that holds them, it cannot be told and the entry stays out.
TEST_F(AutostartRules, SettingsConditionsReadTheUsersSettings) {
    const std::string schemas = world.SystemData() + "/glib-2.0/schemas";
    std::filesystem::create_directories(schemas);
    // The defaults, false for agent and true for helper, are the reverse of what the key file sets
    // further down, so a verdict taken from a default shows. The string key `name` is there for a
    // condition that is no boolean.
    WriteFile(schemas + "/org.example.dawnrun.gschema.xml",
              "<schemalist><schema id='org.example.dawnrun' path='/org/example/dawnrun/'>"
              "<key name='agent' type='b'><default>false</default></key>"
              "<key name='helper' type='b'><default>true</default></key>"
              "<key name='name' type='s'><default>''</default></key>"
              "</schema></schemalist>");
    // GSettings reads the compiled schemas, not the XML, so the program cannot find this schema
    // until the command has run.
    ASSERT_EQ(std::system(("glib-compile-schemas '" + schemas + "'").c_str()), 0);
    world.WriteEntry(SystemAutostart(), "agent.desktop",
                     "Name=Agent\nExec=/bin/true --agent\n"
                     "AutostartCondition=GSettings org.example.dawnrun agent\n");
    world.WriteEntry(SystemAutostart(), "helper.desktop",
                     "Name=Helper\nExec=/bin/true --helper\n"
                     "AutostartCondition=GSettings org.example.dawnrun helper\n");
    world.WriteEntry(SystemAutostart(), "name.desktop",
                     "Name=Name\nExec=/bin/true --name\n"
                     "AutostartCondition=GSettings org.example.dawnrun name\n");
    world.WriteEntry(SystemAutostart(), "no-key.desktop",
                     "Name=No key\nExec=/bin/true --no-key\n"
                     "AutostartCondition=GSettings org.example.dawnrun absent\n");
    // Looks up without inserting; a missing entry gives an empty verdict, whose line then fails
    // the reason check.
    auto verdict = [&](const std::map<std::string, DryRunVerdict>& all, const char* file) {
        auto found = all.find(SystemAutostart() + "/" + file);
        return found == all.end() ? DryRunVerdict{} : found->second;
    };

    // No back end that holds the user's settings (GIO's modules are out of the test's
    // reach): every setting would read as its default.
    world.environment.Set("GSETTINGS_BACKEND", "memory");
    std::map<std::string, DryRunVerdict> unread = DryRun("GNOME");
    // helper defaults to true and must stay out all the same: a default is not taken for the
    // user's choice.
    for (const char* file : {"agent.desktop", "helper.desktop"}) {
        EXPECT_FALSE(verdict(unread, file).imported) << file;
        EXPECT_NE(verdict(unread, file).line.find("the user's settings cannot be read here"),
                  std::string::npos)
            << verdict(unread, file).line;
    }

    // GLib's key file back end holds settings in the user's configuration folder.
    world.environment.Set("GSETTINGS_BACKEND", "keyfile");
    std::filesystem::create_directories(world.ConfigHome() + "/glib-2.0/settings");
    // The group is the schema's path without its outer slashes.
    WriteFile(world.ConfigHome() + "/glib-2.0/settings/keyfile",
              "[org/example/dawnrun]\nagent=true\nhelper=false\n");
    std::map<std::string, DryRunVerdict> read = DryRun("GNOME");
    EXPECT_TRUE(verdict(read, "agent.desktop").imported) << verdict(read, "agent.desktop").line;
    EXPECT_NE(verdict(read, "agent.desktop").line.find("org.example.dawnrun agent is true"),
              std::string::npos);
    EXPECT_FALSE(verdict(read, "helper.desktop").imported);
    EXPECT_NE(verdict(read, "helper.desktop").line.find("org.example.dawnrun helper is false"),
              std::string::npos)
        << verdict(read, "helper.desktop").line;
    EXPECT_NE(verdict(read, "name.desktop").line.find("is not true or false"), std::string::npos)
        << verdict(read, "name.desktop").line;
    EXPECT_NE(verdict(read, "no-key.desktop").line.find("has no key absent"), std::string::npos)
        << verdict(read, "no-key.desktop").line;
    EXPECT_FALSE(verdict(read, "name.desktop").imported);
    EXPECT_FALSE(verdict(read, "no-key.desktop").imported);
}

// GNOME's session conditions need the session's name; without it they cannot be told.
TEST_F(AutostartRules, SessionConditionsWithoutTheSessionNameStayOut) {
    world.environment.Unset("DESKTOP_SESSION");
    world.WriteEntry(SystemAutostart(), "classic.desktop",
                     "Name=Classic\nExec=/bin/true\nAutostartCondition=GNOME3 if-session "
                     "gnome-classic\n");
    // The desktop variable can be a list with colons. It names GNOME here, so it is the missing
    // session name that keeps the entry out.
    std::map<std::string, DryRunVerdict> verdicts = DryRun("GNOME-Classic:GNOME");
    const DryRunVerdict& classic = verdicts[SystemAutostart() + "/classic.desktop"];
    EXPECT_FALSE(classic.imported);
    EXPECT_NE(classic.line.find("DESKTOP_SESSION does not name the GNOME session"),
              std::string::npos)
        << classic.line;
    world.environment.Set("DESKTOP_SESSION", "gnome-classic");
    EXPECT_TRUE(DryRun("GNOME-Classic:GNOME")[SystemAutostart() + "/classic.desktop"].imported);
}

// --- The oracle: systemd's generator, run on the same folders. ---

// The words of a unit's command line, with systemd's quoting; its prefix marks dropped.
std::vector<std::string> UnitCommandWords(const std::string& line) {
    // Goes through the line once. A quote opens or closes a quoted stretch, in which blanks stay
    // and a backslash gives the next character as it is; outside quotes a backslash is an ordinary
    // character. So the line :/bin/x "a b" c gives the three words /bin/x, a b and c.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
            // Set at the quote itself, so that "" counts as an empty word instead of vanishing.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    // The marks stand before the program's path, so the other words are left alone: an argument
    // may well start with "-".
    if (!words.empty())
        words[0].erase(0, words[0].find_first_not_of("-:@+!|"));
    return words;
}

// Runs `words` with nothing but `environment`; true when it exits with 0.
bool ExitsWithZero(const std::vector<std::string>& words, std::vector<std::string> environment) {
    // The pointers go into the strings of `words` and `environment`, which must stay alive and
    // unchanged until the spawn is done. `environment` is a copy and gives writable pointers; the
    // words need a cast, as posix_spawn takes char* but does not change them.
    std::vector<char*> argv, envp;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    for (std::string& item : environment)
        envp.push_back(item.data());
    envp.push_back(nullptr);
    pid_t pid;
    // posix_spawn does not search PATH, so the first word has to be a path to the program.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `words` with XDG_CURRENT_DESKTOP as given; true when it exits with 0.
bool ConditionHolds(const std::vector<std::string>& words, const char* desktop) {
    std::vector<std::string> environment = {std::string("PATH=") + getenv("PATH")};
    if (desktop)
        environment.push_back(std::string("XDG_CURRENT_DESKTOP=") + desktop);
    return ExitsWithZero(words, environment);
}

struct GeneratedUnit {
    // Taken from SourcePath=; this is the path by which a unit is matched to a dry-run verdict.
    std::string source;                               // the desktop entry
    std::vector<std::vector<std::string>> conditions; // its ExecCondition commands
};

// The units the generator links into the autostart target, run on the world's folders.
std::vector<GeneratedUnit> GeneratedUnits(const DesktopWorld& world) {
    const std::string out = world.home.path + "/generator";
    // Units from an earlier call must not count in this one.
    std::filesystem::remove_all(out);
    // The generator takes its three output folders as arguments in this order: normal, early,
    // late.
    std::vector<std::string> folders = {out + "/normal", out + "/early", out + "/late"};
    for (const std::string& folder : folders)
        std::filesystem::create_directories(folder);
    // XDG_CURRENT_DESKTOP is left out: the choice of desktop is made later by running the
    // ExecCondition commands, so one run of the generator serves the four desktops.
    std::vector<std::string> environment = {
        std::string("PATH=") + getenv("PATH"), "HOME=" + world.home.path,
        "XDG_CONFIG_HOME=" + world.ConfigHome(),
        std::string("XDG_CONFIG_DIRS=") + getenv("XDG_CONFIG_DIRS"), "SYSTEMD_LOG_LEVEL=err"};
    std::vector<std::string> words = {GENERATOR};
    words.insert(words.end(), folders.begin(), folders.end());
    EXPECT_TRUE(ExitsWithZero(words, environment)) << GENERATOR << " failed";

    std::vector<GeneratedUnit> units;
    for (const std::string& folder : folders) {
        std::string wants = folder + "/" + AUTOSTART_WANTS;
        if (!std::filesystem::is_directory(wants))
            continue;
        // The links tell which units would start; their names are then used to read the unit files
        // from the folder above. A unit that was made but not linked is passed over.
        for (const auto& link : std::filesystem::directory_iterator(wants)) {
            GeneratedUnit unit;
            std::istringstream lines(ReadFile(folder + "/" + link.path().filename().string()));
            std::string line;
            while (std::getline(lines, line)) {
                if (line.starts_with("SourcePath="))
                    unit.source = line.substr(std::strlen("SourcePath="));
                else if (line.starts_with("ExecCondition="))
                    unit.conditions.push_back(
                        UnitCommandWords(line.substr(std::strlen("ExecCondition="))));
            }
            units.push_back(unit);
        }
    }
    return units;
}

// The entries the generator's units would start in `desktop`: every ExecCondition holds.
std::set<std::string> GeneratorStarts(const std::vector<GeneratedUnit>& units,
                                      const char* desktop) {
    std::set<std::string> started;
    for (const GeneratedUnit& unit : units) {
        // A unit without conditions counts as started in whatever desktop is asked for. After the
        // first condition that fails, the rest are not run.
        bool all = true;
        for (const std::vector<std::string>& condition : unit.conditions)
            all = all && ConditionHolds(condition, desktop);
        if (all)
            started.insert(unit.source);
    }
    return started;
}

// Matches the beginning of a line, so "AutostartCondition=" stands for the key with any value,
// while "X-GNOME-HiddenUnderSystemd=true" asks for the value too. Groups are not looked at: a key
// counts wherever in the file it stands.
bool HasKey(const std::string& entry, const std::string& line) {
    std::istringstream lines(entry);
    std::string each;
    while (std::getline(lines, each))
        if (each.starts_with(line))
            return true;
    return false;
}

// The differences from the generator that the manual describes: where it starts an entry
// that dawnrun leaves out, the key that makes dawnrun do so. Nothing for any other entry:
// there the two must agree.
std::optional<std::string> ChosenDifference(const std::string& entry) {
    // The first key found is returned up to and with its "=", without the value:
    // "X-GNOME-HiddenUnderSystemd=true" gives "X-GNOME-HiddenUnderSystemd=", which the dry run's
    // reason then has to contain.
    for (const char* key : {"X-GNOME-HiddenUnderSystemd=true", "X-GNOME-Autostart-enabled=false",
                            "AutostartCondition=", "X-KDE-autostart-condition="})
        if (HasKey(entry, key))
            return std::string(key).substr(0, std::string(key).find('=') + 1);
    return std::nullopt;
}

// The autostart entries Debian packages of the test set-up install.
std::vector<std::string> PackageAutostartEntries() {
    std::vector<std::string> files;
    for (const char* package :
         {"at-spi2-core", "xdg-user-dirs", "xdg-user-dirs-gtk", "policykit-1-gnome", "lxpolkit"}) {
        // A package that is not installed yields an error message, dropped here, and no paths, so
        // it simply adds no entries.
        std::string command = std::string("dpkg-query -L ") + package + " 2>/dev/null";
        FILE* list = popen(command.c_str(), "r");
        if (!list)
            continue;
        char line[4096];
        while (fgets(line, sizeof line, list)) {
            std::string path(line);
            // fgets keeps the newline, with which the .desktop test below would fail.
            if (!path.empty() && path.back() == '\n')
                path.pop_back();
            // dpkg lists what a package brought, and a file may have been deleted since; such a
            // path is left out.
            if (path.starts_with("/etc/xdg/autostart/") && path.ends_with(".desktop") &&
                std::filesystem::is_regular_file(path))
                files.push_back(path);
        }
        pclose(list);
    }
    return files;
}

class AutostartOracle : public AutostartRules {
public:
    void SetUp() override {
        if (access(GENERATOR, X_OK) != 0)
            GTEST_SKIP() << GENERATOR << " is not installed (Debian's systemd package)";
        AutostartRules::SetUp();
    }
    // DryRun is protected in the fixture; this opens it to the free function below.
    std::map<std::string, DryRunVerdict> DryRunFor(const char* desktop) { return DryRun(desktop); }
};

void ExpectAgreesWithTheGenerator(AutostartOracle& test, const DesktopWorld& world,
                                  const std::string& folder) {
    // The units do not depend on the desktop, so they are made once and judged again for each one.
    std::vector<GeneratedUnit> units = GeneratedUnits(world);
    EXPECT_FALSE(units.empty()) << "the generator made no unit to start";
    for (const char* desktop : DESKTOPS) {
        std::set<std::string> generator = GeneratorStarts(units, desktop);
        std::map<std::string, DryRunVerdict> dawnrun = test.DryRunFor(desktop);
        // Goes by the files in the folder, not by either result, so an entry that both sides pass
        // over is still noticed.
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            const std::string file = item.path().string();
            SCOPED_TRACE(DesktopName(desktop) + " " + file);
            bool started = generator.count(file) > 0;
            EXPECT_EQ(dawnrun.count(file), 1u) << "the dry run does not name it";
            // For an entry the dry run did not name, operator[] adds a verdict of not imported;
            // the check above has reported it by then.
            const DryRunVerdict& ours = dawnrun[file];
            if (ours.imported == started)
                continue;
            std::optional<std::string> chosen = ChosenDifference(ReadFile(file));
            // Just one direction is allowed: the generator starts the entry, dawnrun leaves it
            // out, and the entry has a key that accounts for it. An entry that dawnrun would
            // import and the generator skips fails whatever keys it has.
            EXPECT_TRUE(started && chosen) << "the generator " << (started ? "starts" : "skips")
                                           << " it; dawnrun: " << ours.line;
            // Having the key is not enough: dawnrun must also give it as the reason.
            if (chosen) {
                EXPECT_NE(ours.line.find(*chosen), std::string::npos) << ours.line;
            }
        }
    }
}

TEST_F(AutostartOracle, OurEntriesAsSystemdsGeneratorStartsThem) {
    WriteRules();
    ExpectAgreesWithTheGenerator(*this, world, SystemAutostart());
}

TEST_F(AutostartOracle, InstalledPackagesEntriesAsSystemdsGeneratorStartsThem) {
    std::vector<std::string> entries = PackageAutostartEntries();
    if (entries.empty())
        GTEST_SKIP() << "none of the test set-up's packages with autostart entries is installed "
                        "(tools/install-deps.sh test)";
    std::filesystem::create_directories(SystemAutostart());
    // Copied so that both programs meet the entries in the world's own folders, which is where the
    // generator and the dry run are pointed.
    for (const std::string& entry : entries)
        std::filesystem::copy_file(entry, SystemAutostart() + "/" +
                                              std::filesystem::path(entry).filename().string());
    ExpectAgreesWithTheGenerator(*this, world, SystemAutostart());
}

} // namespace
