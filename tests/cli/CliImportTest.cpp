// dawnrun import and the system default lists: what configuration management and
// administrators use to give users their lists.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <functional>

#include "CliRunner.h"
#include "desktop/DesktopWorld.h"
#include "launch/ListChange.h"
#include "launch/ListFile.h"

namespace {

// Each test seeds list files in a temporary desktop world, runs the built command-line program as
// a child process and checks its exit status, its output and the files left behind. Run hands
// arguments over directly, while Pipe goes through a shell so that one command's output can feed
// another. Results are then read back in the test process with ListFile, or compared as raw bytes
// where nothing may have changed. The later tests put default lists into the system config
// folders, and a derived fixture alters modes and owners there to see which default is read.
class CliImport : public testing::Test {
protected:
    CliResult Run(const std::vector<std::string>& args) { return RunCli(args, &world.home); }
    // Keeps only standard output, with empty fifth columns removed, so expected texts can be
    // written with four fields. Tests that need the exit status or the error text call Run
    // themselves.
    std::string List(const std::string& kind) {
        return WithoutEmptyOptionsColumn(Run({"list", kind}).out);
    }
    // Runs a pipeline of dawnrun commands through the shell, with this test's environment.
    int Pipe(const std::string& pipeline) {
        // A shell function named dawnrun wraps the built binary, so a pipeline can use the plain
        // command name without depending on PATH.
        std::string script = "dawnrun() { '" DAWNRUN_CLI_BINARY "' \"$@\"; }; " + pipeline;
        // The script goes inside single quotes and contains some itself, hence Escape. The result
        // is the status of the pipeline's last command, so for "list | import" it is import's
        // status that the callers compare with 0.
        return system(("/bin/sh -c '" + Escape(script) + "'").c_str());
    }
    // A single quote cannot be escaped inside a single-quoted shell word, so each one closes the
    // word, adds an escaped quote and opens it again: it's becomes it'\''s.
    static std::string Escape(const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out;
    }
    std::string SystemStartup() const { return world.SystemConfig() + "/dawnrun/startup.tsv"; }

    DesktopWorld world;
};

// Holds the characters that the text form itself uses as separators or escapes: tab, newline,
// carriage return and backslash. "\\t literally" is a backslash followed by the letter t and must
// not come back as a tab. Two entries have an empty path.
const std::vector<LaunchEntry> AWKWARD = {
    {"Tab\tin name", "/opt/a\\b/run", "-e 'x\ty'"},
    {"Line\nbreak", "/bin/sh", "-c 'printf \"%s\\n\" a\\\\b'\r"},
    {"Ünïcode \"quoted\"", "", "\\t literally"},
    {"Delay", "", "5"},
};

TEST_F(CliImport, ListPipedIntoImportKeepsEveryEntry) {
    SaveList(ListKind::Startup, AWKWARD);
    // The target is the other list, which starts without these entries, so they can only have
    // arrived through the pipe. The four of them stay below the quick list's limit of ten.
    ASSERT_EQ(Pipe("dawnrun list startup | dawnrun import quick -"), 0);
    EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).Walk(), AWKWARD);
    ASSERT_EQ(Pipe("dawnrun list --json startup | dawnrun import --json startup -"), 0);
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk(), AWKWARD);
}

// `list` shows each start-up entry's options in a fifth column and in "options": both come
// back through import, and an entry that stays keeps what `list` does not show (a once
// entry's id).
TEST_F(CliImport, OptionsComeBackWithTheirEntries) {
    EntryOptions panel;
    panel.wait = WaitKind::Window;
    panel.timeoutSeconds = 20;
    EntryOptions agent;
    agent.wait = WaitKind::Path;
    agent.waitTarget = "/run/my agent's.sock"; // quoted in the fifth column
    agent.onlyOn = {"x11", "XFCE"};
    // Not part of what list prints, so it can survive an import only by being taken over from the
    // entry already stored.
    agent.onceId = "0123456789abcdef";
    agent.restartOnFailure = true;
    const std::vector<LaunchEntry> entries = {{"Panel", "/usr/bin/panel", "", panel},
                                              {"Agent", "/usr/bin/agent", "-a x", agent},
                                              {"Plain", "/usr/bin/plain", ""}};
    std::string file = world.home.path + "/saved";
    for (const char* format : {"", "--json"}) {
        SCOPED_TRACE(format);
        // Saved afresh for each format, because a round ends with entries rebuilt from the file
        // alone, which lack the once id.
        SaveList(ListKind::Startup, entries);
        // The listing is kept as text for the last check of the round: after the list has been
        // emptied, the stored entries cannot be expected to equal the originals, but what list
        // shows of them must.
        std::string shown = Run({"list", "startup"}).out;
        // An empty format leaves only an extra space in the command, which the shell ignores, so
        // one pipeline serves both forms.
        ASSERT_EQ(Pipe(std::string("dawnrun list ") + format + " startup | dawnrun import " +
                       format + " startup -"),
                  0);
        EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk(), entries);
        // Into an emptied list the options come from the file alone.
        ASSERT_EQ(Pipe(std::string("dawnrun list ") + format + " startup > '" + file + "'"), 0);
        // An empty input is a valid list without entries. Importing it removes the stored entries
        // whose hidden values a later import could otherwise keep.
        ASSERT_EQ(Pipe("dawnrun import startup /dev/null"), 0);
        ASSERT_EQ(Pipe(std::string("dawnrun import ") + format + " startup '" + file + "'"), 0);
        EXPECT_EQ(Run({"list", "startup"}).out, shown);
    }
}

// Options written by hand in the fifth column, and what import refuses there.
TEST_F(CliImport, AnOptionsColumnSetsOptionsOrIsRefusedWhole) {
    std::string file = world.home.path + "/list.tsv";
    // The two tabs in a row enclose an empty parameter; without that field the options would be
    // read as the parameter.
    WriteFile(file, "0\tMail\t/usr/bin/mail\t\t--wait online --timeout 60\n");
    ASSERT_EQ(Run({"import", "startup", file}).status, 0);
    EXPECT_EQ(Run({"list", "startup"}).out,
              "0\tMail\t/usr/bin/mail\t\t--wait online --timeout 60\n");
    struct Case {
        const char* kind;
        std::string text;
        bool json;
        // Only a part of the expected error text, looked up anywhere in standard error.
        std::string message;
    };
    // The cases cover a value that is not known, an option without its number, an unknown JSON
    // option, a JSON value of the wrong type, and options on a list that takes none.
    for (const Case& c : std::vector<Case>{
             {"startup", "0\tA\t/a\t\t--wait sometimes\n", false, "line 1: "},
             {"startup", "0\tA\t/a\t\t--timeout\n", false, "line 1: "},
             {"startup", "[{\"name\": \"A\", \"options\": {\"colour\": \"red\"}}]", true,
              "entry 0: unknown option 'colour'"},
             {"startup", "[{\"name\": \"A\", \"options\": {\"once\": [1]}}]", true, "JSON at byte"},
             {"quick", "0\tA\t/a\t\t--once\n", false, "options are for start-up entries only"},
         }) {
        SCOPED_TRACE(c.text);
        // The start-up list still holds the Mail entry from the import above, so a refused file
        // that had been applied in part would show up as changed bytes.
        std::string before = ReadFile(world.home.Startup());
        WriteFile(file, c.text);
        std::vector<std::string> args = {"import", c.kind, file};
        // The option belongs between the command and the list kind, giving import --json startup
        // FILE.
        if (c.json)
            args.insert(args.begin() + 1, "--json");
        CliResult result = Run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(world.home.Startup()), before);
    }
}

TEST_F(CliImport, ImportingTheSameFileTwiceGivesTheSameList) {
    std::string file = world.home.path + "/list.tsv";
    // Comment lines and blank lines are skipped and take no key: Delay is on the fourth line but
    // has key 1. The carriage return before the first entry's newline is dropped and does not
    // become part of "-bg black".
    WriteFile(file, "# kept by configuration management\n"
                    "0\tTerminal\t/usr/bin/xterm\t-bg black\r\n"
                    "\n"
                    "1\tDelay\t\t3\n"
                    "2\tTop\t/usr/bin/xterm\t-e top\n");
    // Four old entries against three imported ones: the import has to replace entries and also
    // shorten the list.
    SaveList(ListKind::Startup,
             {{"Old", "/old", ""}, {"Older", "/older", ""}, {"X", "/x", ""}, {"Y", "/y", ""}});
    ASSERT_EQ(Run({"import", "startup", file}).status, 0);
    // Comparing the file's bytes is stricter than comparing listings, since it also covers stored
    // data that list does not print.
    std::string bytes = ReadFile(world.home.Startup());
    ASSERT_EQ(Run({"import", "startup", file}).status, 0);
    EXPECT_EQ(ReadFile(world.home.Startup()), bytes);
    EXPECT_EQ(List("startup"), "0\tTerminal\t/usr/bin/xterm\t-bg black\n"
                               "1\tDelay\t\t3\n"
                               "2\tTop\t/usr/bin/xterm\t-e top\n");
    WriteFile(file, "");
    ASSERT_EQ(Run({"import", "startup", file}).status, 0);
    EXPECT_EQ(List("startup"), "");
}

// The text form carries name, path and parameter only: an entry that stays where it was keeps
// the further values the file holds for it (a start-up entry's options).
TEST_F(CliImport, EntriesThatStayKeepTheirFurtherValues) {
    // Writes the option straight into the stored form instead of going through LaunchEntry, so the
    // test can look for exactly this raw value afterwards.
    ChangeList(ListKind::Startup, ChangeRules{}, [](std::vector<StoredEntry>& entries) {
        entries.emplace_back(LaunchEntry{"Kept", "/kept", ""});
        entries.back().GetValues().AddString("values", "wait=path:/tmp/ready");
        entries.emplace_back(LaunchEntry{"Gone", "/gone", ""});
        return true;
    });
    // The doubled backslashes reach the shell's printf as \t and \n, which it turns into real tabs
    // and newlines. Kept has the same key, name and path as before, while New takes the place of
    // Gone at key 1. Neither line has a fifth field.
    ASSERT_EQ(Pipe("printf '0\\tKept\\t/kept\\t\\n1\\tNew\\t/new\\t\\n' | "
                   "dawnrun import startup -"),
              0);
    std::vector<StoredEntry> stored = ListFile::Load(ListKind::Startup).WalkStored();
    ASSERT_EQ(stored.size(), 2u);
    os::String option;
    // Index 3 is the fourth value, behind name, path and parameter, so the option added above must
    // be found there unchanged.
    EXPECT_EQ(stored[0].GetValues().FindString("values", &option, 3), os::OK);
    EXPECT_EQ(option, "wait=path:/tmp/ready");
    EXPECT_EQ(stored[1].Launch(), (LaunchEntry{"New", "/new", ""}));
}

TEST_F(CliImport, AFileThatIsNotAListChangesNothing) {
    SaveList(ListKind::QuickLaunch, {{"Keep", "/keep", ""}});
    // Every refused import below is measured against these bytes, so even a rewrite with the same
    // entries in another layout would fail.
    std::string bytes = ReadFile(world.home.Quick());
    std::string file = world.home.path + "/bad";
    std::string eleven;
    // Keys 0 to 10 are in order and every line is well formed, which leaves the number of entries
    // as the only reason for refusal.
    for (int i = 0; i < 11; ++i)
        eleven += std::to_string(i) + "\tP\t/p\t\n";
    struct Case {
        const char* what;
        std::string text;
        bool json;
        std::string message;
    };
    const Case cases[] = {
        {"three fields", "0\tA\t/a\n", false,
         "line 1: expected KEY, NAME, PATH, PARAMETER and maybe OPTIONS"},
        {"key out of order", "0\tA\t/a\t\n2\tB\t/b\t\n", false, "line 2: key '2' where 1"},
        {"unknown escape", "0\tA\t/a\\q\t\n", false, "line 1: a backslash must be followed"},
        {"empty name", "0\t\t/a\t\n", false, "line 1: the name is empty"},
        {"not JSON", "[{\"name\": \"A\"", true, "JSON at byte"},
        {"JSON empty name", "[{\"name\": \"\", \"path\": \"/a\"}]", true, "entry 0: the name"},
        {"JSON bad key", "[{\"key\": \"3\", \"name\": \"A\"}]", true, "entry 0: key '3'"},
        // A NUL byte ends a path or an argument: "/bin/rec\0.never" would run /bin/rec.
        {"NUL in a path", "0\tA\t/bin/rec\\0.never\t\n", false,
         "line 1: the path holds a NUL byte"},
        {"NUL in a name", "0\tA\\0B\t/a\t\n", false, "line 1: the name holds a NUL byte"},
        {"NUL in options", "0\tA\t/a\t\t--wait path /tmp/x\\0y\n", false,
         "line 1: the options hold a NUL byte"},
        {"JSON NUL in a path", "[{\"name\": \"A\", \"path\": \"/bin/rec\\u0000.never\"}]", true,
         "entry 0: the path holds a NUL byte"},
        {"JSON NUL in a parameter", "[{\"name\": \"A\", \"parameter\": \"-x\\u0000\"}]", true,
         "entry 0: the parameter holds a NUL byte"},
        {"JSON NUL in options",
         "[{\"name\": \"A\", \"options\": {\"wait\": \"path\", \"target\": \"/x\\u0000\"}}]", true,
         "entry 0: the options hold a NUL byte"},
        // \udc80 to \udcff stand for the bytes 0x80 to 0xff; below them no byte needs one.
        {"JSON lone surrogate for ASCII", "[{\"name\": \"\\udc41\"}]", true,
         "a lone low surrogate"},
        {"eleven quick entries", eleven, false, ""}, // the last: its file is used again below
    };
    for (const Case& c : cases) {
        WriteFile(file, c.text);
        std::vector<std::string> args = {"import", "quick", file};
        if (c.json)
            args.insert(args.begin() + 1, "--json");
        CliResult result = Run(args);
        EXPECT_EQ(result.status, 1) << c.what;
        // An empty message is found in any text, so for the eleven entries this line checks
        // nothing; their message is checked after the loop.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(ReadFile(world.home.Quick()), bytes) << c.what;
    }
    EXPECT_NE(Run({"import", "quick", file}).err.find("You can only add 10 programs."),
              std::string::npos);
    // A file that cannot be read gives status 1, like a refused one, while a missing argument is a
    // usage error with status 2.
    EXPECT_EQ(Run({"import", "quick", "/nonexistent"}).status, 1);
    EXPECT_EQ(Run({"import", "quick"}).status, 2);
}

// Paths and parameters are bytes, not text: JSON keeps valid UTF-8 as it is and writes each
// other byte as a lone surrogate \udc80..\udcff, which Python's "surrogateescape" reads too.
TEST_F(CliImport, EveryByteComesBackThroughBothForms) {
    // Starts at 1 because a NUL cannot be stored. The bytes ascend, so no lead byte is followed by
    // a continuation byte (0xc3 is followed by 0xc4), and everything from 0x80 up counts as a lone
    // byte in JSON.
    std::string bytes;
    // The counter is an int because an 8-bit unsigned one would wrap from 0xff to 0 and never end
    // the loop.
    for (int byte = 0x01; byte <= 0xff; ++byte)
        bytes += char(byte);
    // Valid UTF-8 beside a lone byte, and the UTF-8 form of the surrogate \udce9 itself.
    const std::string mixed = "/opt/caf\xc3\xa9/caf\xe9/\xed\xb3\xa9";
    const std::vector<LaunchEntry> entries = {
        {"Bytes", "/opt/" + bytes, bytes}, {bytes, mixed, "-x " + mixed}, {"Delay", "", "5"}};
    for (const char* format : {"", "--json"}) {
        SCOPED_TRACE(format);
        SaveList(ListKind::Startup, entries);
        ASSERT_EQ(Pipe(std::string("dawnrun list ") + format + " startup | dawnrun import " +
                       format + " quick -"),
                  0);
        EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).Walk(), entries);
    }
    std::string json = Run({"list", "--json", "startup"}).out;
    EXPECT_NE(json.find("\"path\": \"/opt/caf\xc3\xa9/caf\\udce9/\\udced\\udcb3\\udca9\""),
              std::string::npos)
        << json;
    // Without Python the test ends here and still counts as passed; the checks above do not need
    // it.
    if (system("command -v python3 > /dev/null") != 0)
        return;
    std::string out = world.home.path + "/python-out";
    // Decodes the first entry's path with an independent JSON reader and writes it through the
    // binary buffer, so that Python's own output encoding does not touch the bytes.
    ASSERT_EQ(Pipe("dawnrun list --json startup | python3 -c 'import json, sys; "
                   "sys.stdout.buffer.write(json.load(sys.stdin)[0][\"path\"].encode(\"utf-8\", "
                   "\"surrogateescape\"))' > '" +
                   out + "'"),
              0);
    EXPECT_EQ(ReadFile(out), "/opt/" + bytes);
}

TEST_F(CliImport, JsonEscapesAndSurrogatesRead) {
    std::string file = world.home.path + "/list.json";
    WriteFile(file, "[ {\"key\":\"0\",\"name\":\"G\\u00fcnter \\ud83d\\ude00\",\"path\":\"\\/bin\\/"
                    "sh\",\"parameter\":\"-c \\\"x\\\"\",\"later\":\"ignored\"} ]");
    ASSERT_EQ(Run({"import", "--json", "startup", file}).status, 0);
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Get(0),
              (LaunchEntry{"Günter \xf0\x9f\x98\x80", "/bin/sh", "-c \"x\""}));
}

TEST_F(CliImport, WithoutOwnFileTheSystemDefaultIsReadAndTheFirstEditWritesTheUsersFile) {
    std::filesystem::create_directories(world.SystemConfig() + "/dawnrun");
    WriteFile(SystemStartup(), "0\tTerminal\t/usr/bin/xterm\t\n1\tDelay\t\t2\n");
    // A later folder's default counts only where the earlier has none.
    std::filesystem::create_directories(world.SecondSystemConfig() + "/dawnrun");
    WriteFile(world.SecondSystemConfig() + "/dawnrun/startup.tsv", "0\tOther\t/other\t\n");
    WriteFile(world.SecondSystemConfig() + "/dawnrun/quick.tsv", "0\tCalc\t/usr/bin/calc\t\n");

    EXPECT_EQ(List("startup"), "0\tTerminal\t/usr/bin/xterm\t\n1\tDelay\t\t2\n");
    // The search is made for each list separately: the first folder has a start-up default but no
    // quick one, so the quick list comes from the second folder.
    EXPECT_EQ(List("quick"), "0\tCalc\t/usr/bin/calc\t\n");
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk().size(), 2u); // what the plug-in reads
    std::string path = Run({"path"}).out;
    EXPECT_NE(path.find("startup list read from the system default " + SystemStartup()),
              std::string::npos)
        << path;
    CliResult check = Run({"check"});
    EXPECT_NE(check.out.find("startup: read from the system default " + SystemStartup()),
              std::string::npos)
        << check.out;
    // Reading through list, path and check must not create the user's file, or later changes to
    // the default would no longer reach that user.
    EXPECT_FALSE(std::filesystem::exists(world.home.Startup()));

    // The first edit copies the default's two entries into the user's file and appends its own,
    // which therefore gets key 2.
    ASSERT_EQ(Run({"add", "startup", "Sh", "/bin/sh"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(world.home.Startup()));
    // From here on the user's file counts alone, so this change to the default must not show in
    // the listing.
    WriteFile(SystemStartup(), "0\tChanged\t/changed\t\n");
    EXPECT_EQ(List("startup"), "0\tTerminal\t/usr/bin/xterm\t\n1\tDelay\t\t2\n2\tSh\t/bin/sh\t\n");
    EXPECT_EQ(Run({"path"}).out.find("startup list read from"), std::string::npos);
}

TEST_F(CliImport, ADamagedSystemDefaultIsReportedAndNeverWrittenOver) {
    std::filesystem::create_directories(world.SystemConfig() + "/dawnrun");
    // The second entry has key 5 where 1 is due, which makes the whole file invalid, not just that
    // line.
    WriteFile(SystemStartup(), "0\tA\t/a\t\n5\tB\t/b\t\n");
    CliResult list = Run({"list", "startup"});
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.err.find(SystemStartup() + ": line 2: key '5'"), std::string::npos) << list.err;
    // The edit has to fail: a user's file made without the default's entries would hide the
    // default from then on, even after it had been repaired.
    EXPECT_EQ(Run({"add", "startup", "C", "/bin/sh"}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(world.home.Startup()));
    // check reports it, also once the user has a file of their own.
    SaveList(ListKind::Startup, {{"Own", "/bin/sh", ""}});
    // The status is 1 although the user's own list is in order, so a damaged default alone is
    // enough to make check fail.
    CliResult check = Run({"check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("startup: damaged system default " + SystemStartup()),
              std::string::npos)
        << check.out;
}

// A system default is read for every user of the machine, so one that another user could
// have changed is never read: not listed, not run, not copied by the first edit. The
// reader names it and why on stderr; check names it too. The next folder's default, when
// sound, is read in its place.
class UntrustedSystemDefault : public CliImport {
protected:
    // A folder of its own above the first config folder, the second's is another.
    UntrustedSystemDefault() {
        // The order decides: the first folder is the one under test and the second supplies the
        // fallback. The base fixture's world exists by the time this body runs, so its environment
        // can be changed here.
        world.environment.Set("XDG_CONFIG_DIRS", Config() + ":" + world.SecondSystemConfig());
    }
    // Above, Config, Folder and Shipped each lie inside the one before, so a test can change the
    // mode or owner of one level and leave the others alone.
    std::string Above() const { return world.home.path + "/above"; }
    std::string Config() const { return Above() + "/etc-xdg"; }
    std::string Folder() const { return Config() + "/dawnrun"; }
    std::string Shipped() const { return Folder() + "/startup.tsv"; }
    // Existing folders keep their mode and owner, because create_directories does not touch them.
    // Callers that change either have to undo it before the next round.
    void WriteDefaults() {
        std::filesystem::create_directories(Folder());
        WriteFile(Shipped(), "0\tShipped\t/usr/bin/shipped\t\n");
        std::filesystem::create_directories(world.SecondSystemConfig() + "/dawnrun");
        WriteFile(world.SecondSystemConfig() + "/dawnrun/startup.tsv", "0\tNext\t/bin/true\t\n");
    }
    // Every reader passes the first default over, naming `named` and `reason`.
    void ExpectRefused(const std::string& named, const std::string& reason) {
        // The complete line, with its newline, that list and run must write to standard error.
        const std::string said = "dawnrun: not reading the system default " + Shipped() + ": " +
                                 named + " " + reason + "\n";
        CliResult list = Run({"list", "startup"});
        EXPECT_EQ(WithoutEmptyOptionsColumn(list.out), "0\tNext\t/bin/true\t\n");
        EXPECT_NE(list.err.find(said), std::string::npos) << list.err;
        // A dry run tells what would be started without starting it, so the default's program must
        // not be mentioned in its output.
        CliResult run = Run({"run", "--dry-run"});
        EXPECT_EQ(run.out.find("shipped"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        CliResult check = Run({"check"});
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.out.find("startup: the system default " + Shipped() +
                                 " is never read: " + named + " " + reason),
                  std::string::npos)
            << check.out;
        // The copy is made from the second folder's default, so Next keeps key 0 and Sh gets key
        // 1. This leaves the user with a list of their own, which must be removed before defaults
        // can be tested again.
        ASSERT_EQ(Run({"add", "startup", "Sh", "/bin/sh"}).status, 0);
        EXPECT_EQ(List("startup"), "0\tNext\t/bin/true\t\n1\tSh\t/bin/sh\t\n");
        // Once the user has a list of their own, check still names the refused file.
        EXPECT_NE(Run({"check"}).out.find(Shipped() + " is never read"), std::string::npos);
    }
    // Needs a user without a list of their own. Standard error must be completely empty, so that a
    // default which is read draws no warning either.
    void ExpectRead() {
        CliResult list = Run({"list", "startup"});
        EXPECT_EQ(WithoutEmptyOptionsColumn(list.out), "0\tShipped\t/usr/bin/shipped\t\n");
        EXPECT_EQ(list.err, "");
        EXPECT_EQ(Run({"check"}).out.find("never read"), std::string::npos);
    }
};

TEST_F(UntrustedSystemDefault, WritableByOthersAnywhereUpToTheConfigFolderOrAboveItIsRefused) {
    struct Case {
        const char* what;
        std::function<std::string(DesktopWorld&)> make; // the place named
        const char* reason;
    };
    // Builds the make function for the plain mode changes. The inner lambda copies place and mode
    // because it runs long after this call has returned.
    auto chmodded = [](std::string (*place)(DesktopWorld&), mode_t mode) {
        return [=](DesktopWorld& world) {
            std::string path = place(world);
            chmod(path.c_str(), mode);
            return path;
        };
    };
    // These lambdas capture nothing, so they convert to the function pointer that chmodded takes.
    // That is why they spell out the paths instead of calling Shipped() or Folder(), which need
    // the fixture.
    auto file = [](DesktopWorld& w) { return w.home.path + "/above/etc-xdg/dawnrun/startup.tsv"; };
    auto folder = [](DesktopWorld& w) { return w.home.path + "/above/etc-xdg/dawnrun"; };
    auto config = [](DesktopWorld& w) { return w.home.path + "/above/etc-xdg"; };
    auto above = [](DesktopWorld& w) { return w.home.path + "/above"; };
    const Case cases[] = {
        {"a file anyone can write", chmodded(file, 0666), "can be written by other users"},
        {"a file its group can write", chmodded(file, 0664), "can be written by other users"},
        {"a folder anyone can write", chmodded(folder, 0777), "can be written by other users"},
        {"the config folder", chmodded(config, 0777), "can be written by other users"},
        {"a folder above the config folder", chmodded(above, 0777),
         "can be written by other users"},
        {"a link to a file in a folder anyone can write",
         [&](DesktopWorld& w) {
             std::string elsewhere = w.home.path + "/shared";
             std::filesystem::create_directories(elsewhere);
             // The real file moves to another folder and a link takes its place. The place
             // returned is that folder, so the link has to be followed and the surroundings of its
             // target examined.
             std::filesystem::rename(file(w), elsewhere + "/startup.tsv");
             std::filesystem::create_symlink(elsewhere + "/startup.tsv", file(w));
             chmod(elsewhere.c_str(), 0777);
             return elsewhere;
         },
         "can be written by other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier round left: the link's target folder, the default or the link
        // itself, and the user's list that ExpectRefused created, which would otherwise take
        // precedence over the defaults.
        for (const std::string& earlier :
             {world.home.path + "/shared", Folder(), world.home.Folder()})
            std::filesystem::remove_all(earlier);
        WriteDefaults();
        // Shows that the default is accepted before the change, so the refusal that follows can
        // only come from what make did.
        ExpectRead();
        std::string named = c.make(world);
        ExpectRefused(named, c.reason);
        // The config folder and the one above it are not removed between rounds, so their modes
        // must be reset or the next ExpectRead would fail.
        for (const std::string& place : {file(world), folder(world), config(world), above(world)})
            chmod(place.c_str(), 0755);
    }
}

TEST_F(UntrustedSystemDefault, AStickyFolderAboveTheConfigFolderIsLikeTmp) {
    WriteDefaults();
    // The leading 1 is the sticky bit: others may create entries in the folder but cannot rename
    // or remove those they do not own, so the config folder below cannot be swapped. The same mode
    // without it, 0777, is refused in the test above.
    chmod(Above().c_str(), 01777);
    ExpectRead();
}

TEST_F(UntrustedSystemDefault, AFileOrFolderOwnedByAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Begins with a space, which is cut off again by substr(1) below because ExpectRefused puts
    // its own between place and reason.
    const std::string owned =
        " is owned by another user (uid " + std::to_string(nobody->pw_uid) + ")";
    for (const std::string& place : {Shipped(), Folder()}) {
        SCOPED_TRACE(place);
        // The previous round's ExpectRefused left a list of the user's own, which would be read
        // instead of any default.
        std::filesystem::remove_all(world.home.Folder());
        WriteDefaults();
        ASSERT_EQ(chown(place.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ExpectRefused(place, owned.substr(1));
        ASSERT_EQ(chown(place.c_str(), 0, 0), 0);
    }
}

} // namespace
