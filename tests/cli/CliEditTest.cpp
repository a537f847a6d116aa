// dawnrun's commands that show and change the lists, and every refusal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "CliRunner.h"
#include "launch/ListFile.h"

namespace {

// Gives each test a home of its own, whose list files the tests write and read directly as well as
// through the commands.
class CliEdit : public testing::Test {
protected:
    CliResult Run(const std::vector<std::string>& args) { return RunCli(args, &home); }
    // The output is kept exactly as printed, so a row without options ends in a tab followed by
    // the line break.
    std::string List(const std::string& kind) { return Run({"list", kind}).out; }

    TempHome home;
};

TEST_F(CliEdit, AddAppendsAndListShowsTabSeparatedLines) {
    // The path has a blank in it and is stored as one field; quoting is a matter of starting the
    // program, not of the list.
    EXPECT_EQ(Run({"add", "startup", "Term", "/usr/bin/x term", "-e 'top -d 1'"}).status, 0);
    // A pause is an ordinary entry named Delay, with an empty path and its seconds in the
    // parameter. It takes key 1 and the next add gets key 2.
    EXPECT_EQ(Run({"add-delay", "5"}).status, 0);
    // A parameter that looks like an option is still the parameter.
    EXPECT_EQ(Run({"add", "startup", "Probe", "/bin/sh", "-c 'echo hi'"}).status, 0);
    EXPECT_EQ(List("startup"), "0\tTerm\t/usr/bin/x term\t-e 'top -d 1'\t\n"
                               "1\tDelay\t\t5\t\n"
                               "2\tProbe\t/bin/sh\t-c 'echo hi'\t\n");
    // The same file the plug-in reads.
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Get(1), (LaunchEntry{"Delay", "", "5"}));
    // The two lists count their keys separately, so this one starts at 0 again.
    EXPECT_EQ(Run({"add", "quick", "Calc", "/usr/bin/calc"}).status, 0);
    EXPECT_EQ(List("quick"), "0\tCalc\t/usr/bin/calc\t\t\n");
}

// Options are looked for only up to the first positional word. After that, words such as -h or
// --force are plain data.
TEST_F(CliEdit, OptionsComeBeforeThePositionalWordsSoEveryParameterCanBeGiven) {
    // In the last case the first "--" ends the options after --force, and the second one is the
    // parameter itself.
    const struct {
        std::vector<std::string> args;
        std::string parameter;
    } cases[] = {
        {{"add", "startup", "Disk", "/usr/bin/df", "-h"}, "-h"},
        {{"add", "startup", "F", "/bin/echo", "--force"}, "--force"},
        {{"add", "startup", "H", "/bin/echo", "--help"}, "--help"},
        {{"add", "--force", "--", "startup", "D", "/bin/echo", "--"}, "--"},
    };
    for (const auto& c : cases) {
        CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 0) << c.parameter << ": " << result.err;
        // Empty output shows that -h and --help were stored and did not bring up the help text.
        EXPECT_EQ(result.out, "") << c.parameter;
    }
    std::vector<LaunchEntry> entries = ListFile::Load(ListKind::Startup).Walk();
    // An ASSERT, because the loop below uses the entries' indexes to read `cases` and must not run
    // past its end.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].parameter, cases[i].parameter);
    // "--" lets a name start with a dash; before the positional words -h still asks for help.
    EXPECT_EQ(Run({"add", "--", "quick", "-n", "/x"}).status, 0);
    EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).Get(0).name, "-n");
    EXPECT_EQ(
        Run({"add", "-h", "quick"}).out.rfind("usage: dawnrun add [--force] startup|quick", 0), 0u);
}

// Keys are positions: after every change they run from 0 without gaps, so a key noted earlier may
// mean another entry.
TEST_F(CliEdit, RemoveAndMoveRenumberTheKeys) {
    SaveList(ListKind::Startup,
             {{"A", "/a", ""}, {"B", "/b", ""}, {"C", "/c", ""}, {"D", "/d", ""}});
    EXPECT_EQ(Run({"remove", "startup", "1"}).status, 0);
    EXPECT_EQ(List("startup"), "0\tA\t/a\t\t\n1\tC\t/c\t\t\n2\tD\t/d\t\t\n");
    // The second number is the key the entry has afterwards: D goes from 2 to 0, and A and C move
    // down by one.
    EXPECT_EQ(Run({"move", "startup", "2", "0"}).status, 0);
    EXPECT_EQ(List("startup"), "0\tD\t/d\t\t\n1\tA\t/a\t\t\n2\tC\t/c\t\t\n");
    // Moving towards the end works the same way, so D ends at key 2 and the order before the first
    // move is back.
    EXPECT_EQ(Run({"move", "startup", "0", "2"}).status, 0);
    EXPECT_EQ(List("startup"), "0\tA\t/a\t\t\n1\tC\t/c\t\t\n2\tD\t/d\t\t\n");
    EXPECT_EQ(ListFile::Load(ListKind::Startup).GetKeys().size(), 3u); // no trace of B
}

TEST_F(CliEdit, FieldsWithTabsAndLineBreaksStayOnOneLine) {
    // The three fields hold a tab, a backslash and a line break, the characters that would
    // otherwise break up or blur the columns.
    SaveList(ListKind::QuickLaunch, {{"Two\tcols", "/a\\b", "line\nbreak"}});
    EXPECT_EQ(List("quick"), "0\tTwo\\tcols\t/a\\\\b\tline\\nbreak\t\n");
}

TEST_F(CliEdit, NulBytesAreShownEscapedNotCutOff) {
    // The lengths are given because a string built from a literal alone would end at its NUL byte.
    // For the same reason the dry run's expected line is given as 22 bytes, counting the NUL and
    // the final line break.
    SaveList(ListKind::Startup, {{std::string("A\0B", 3), "/bin/tr", std::string("x\0y", 3)}});
    EXPECT_EQ(List("startup"), "0\tA\\0B\t/bin/tr\tx\\0y\t\n");
    // A dry run passes the command line on byte for byte, as the shell would get it.
    EXPECT_EQ(Run({"run", "--dry-run"}).out, std::string("0\tstart\t\"/bin/tr\" x\0y\n", 22));
}

TEST_F(CliEdit, JsonEscapesAndKeepsUtf8) {
    // The second name is split after \xff, since a hex escape takes in all hex digits that follow
    // and would swallow the b of "byte".
    SaveList(ListKind::Startup, {{"Ünï \"quoted\"", "C:\\path", std::string("tab\tnl\n\x01\x7f")},
                                 {std::string("bad\xff"
                                              "byte"),
                                  "", ""}});
    CliResult result = Run({"list", "--json", "startup"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(
        result.out,
        "[\n"
        "  {\"key\": \"0\", \"name\": \"Ünï \\\"quoted\\\"\", \"path\": \"C:\\\\path\", "
        "\"parameter\": \"tab\\tnl\\n\\u0001\\u007f\", \"options\": {}},\n"
        "  {\"key\": \"1\", \"name\": \"bad\\udcffbyte\", \"path\": \"\", \"parameter\": \"\", "
        "\"options\": {}}\n"
        "]\n");
    // An empty list is still a valid JSON document.
    EXPECT_EQ(Run({"list", "--json", "quick"}).out, "[]\n");
}

TEST_F(CliEdit, PathVersionAndHelp) {
    // One path on each line, in a fixed order: the folder, the start-up list, the quick-launch
    // list.
    EXPECT_EQ(Run({"path"}).out,
              home.Folder() + "\n" + home.Startup() + "\n" + home.Quick() + "\n");
    EXPECT_EQ(Run({"--version"}).out, "dawnrun 0.3\n");
    for (const char* command : {"list", "add", "add-delay", "remove", "move", "set", "unset", "run",
                                "launch", "check", "status", "reset", "path"}) {
        // Both ways of asking for help must give the same text, and it must begin with the
        // command's own usage line.
        CliResult viaHelp = Run({"help", command});
        EXPECT_EQ(viaHelp.status, 0) << command;
        EXPECT_EQ(viaHelp.out.rfind(std::string("usage: dawnrun ") + command, 0), 0u) << command;
        EXPECT_EQ(Run({command, "--help"}).out, viaHelp.out) << command;
    }
    // A testing aid, taken but not shown.
    EXPECT_EQ(Run({"help", "run"}).out.find("--pace-ms"), std::string::npos);
    EXPECT_EQ(Run({"--help"}).out.find("--pace-ms"), std::string::npos);
    EXPECT_NE(Run({"--help"}).out.find("add-delay [--force] SECONDS"), std::string::npos);
}

// One command line that must fail, for ExpectRefused. Some tests use it only for the expected
// outcome and leave `args` empty.
struct Refusal {
    const char* what;
    std::vector<std::string> args;
    // 1 when the command was understood but could not be carried out, 2 when the command line
    // itself is wrong.
    int status;
    std::string message; // the start of the one stderr line, after "dawnrun: "
};

// Checks the form that every refusal shares: the status, the "dawnrun: " prefix with the start of
// the message, and exactly one line on stderr. It does not run the command, so the caller passes
// the result in.
void ExpectRefused(const Refusal& r, const CliResult& result) {
    EXPECT_EQ(result.status, r.status) << r.what;
    EXPECT_EQ(result.err.rfind("dawnrun: " + r.message, 0), 0u) << r.what << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << r.what;
    EXPECT_EQ(result.err.back(), '\n') << r.what;
}

TEST_F(CliEdit, RefusalsSayWhyAndWriteNothing) {
    SaveList(ListKind::Startup, {{"A", "/a", ""}, {"B", "/b", ""}});
    // Ten entries fill the quick-launch list, so one more must be refused. Their keys run from 0
    // to 9, which makes 10 a key that does not exist.
    std::vector<LaunchEntry> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({"Q" + std::to_string(i), "/q", ""});
    SaveList(ListKind::QuickLaunch, ten);
    // The raw bytes are kept, so that even a rewrite with the same entries in another form would
    // be noticed.
    std::string startupBytes = ReadFile(home.Startup());
    std::string quickBytes = ReadFile(home.Quick());

    // A key must be given just as it is stored: "01" is not taken for 1. The longest pause is a
    // day of 24 * 60 * 60 = 86400 seconds, so 86401 is the first value over it.
    const Refusal refusals[] = {
        {"empty name", {"add", "startup", "", "/x"}, 1, "the name must not be empty"},
        {"eleventh quick entry", {"add", "quick", "Q10", "/q"}, 1, "You can only add 10 programs."},
        {"no such key", {"remove", "startup", "2"}, 1, "the start-up list has no key '2'"},
        {"key not as stored", {"remove", "startup", "01"}, 1, "the start-up list has no key '01'"},
        {"move from nowhere", {"move", "quick", "10", "0"}, 1, "the quick-launch list has no key"},
        {"move to nowhere", {"move", "startup", "0", "5"}, 1, "the start-up list has no key '5'"},
        {"unknown list", {"list", "both"}, 2, "unknown list 'both'"},
        {"missing operand", {"add", "startup", "Name"}, 2, "missing PATH; usage: dawnrun add "},
        {"word too many", {"remove", "startup", "0", "1"}, 2, "unexpected word '1'"},
        {"parameter as several words",
         {"add", "startup", "Disk", "/usr/bin/df", "-h", "/"},
         2,
         "PARAMETER is one word: put it in quotes, as in '-h /'"},
        {"option after '--'",
         {"list", "--", "startup", "--json"},
         2,
         "--json is an option: options go before '--'"},
        {"unknown option", {"run", "--dryrun"}, 2, "unknown option --dryrun; usage: dawnrun run"},
        {"unknown option first", {"--dryrun"}, 2, "unknown option --dryrun"},
        {"option of another command",
         {"add", "--json", "startup", "A", "/a"},
         2,
         "unknown option --json"},
        {"option without its value", {"run", "--pace-ms"}, 2, "--pace-ms needs a value (N)"},
        {"help with a word too many", {"help", "add", "extra"}, 2, "unexpected word 'extra'"},
        {"help of no command", {"help", "frob"}, 2, "no such command 'frob'"},
        {"pause not a number", {"add-delay", "5s"}, 2, "SECONDS must be a whole number"},
        {"pause over a day", {"add-delay", "86401"}, 2, "SECONDS must be a whole number"},
        {"unknown command", {"frobnicate"}, 2, "no such command 'frobnicate'"},
        {"no command", {}, 2, "no command given"},
        {"bad pace", {"run", "--pace-ms", "0"}, 2, "--pace-ms takes"},
    };
    for (const Refusal& r : refusals)
        ExpectRefused(r, Run(r.args));
    // Compared once after all the commands, so a difference does not tell which of them wrote.
    EXPECT_EQ(ReadFile(home.Startup()), startupBytes);
    EXPECT_EQ(ReadFile(home.Quick()), quickBytes);
}

TEST_F(CliEdit, DamagedFileIsRefusedAndLeftAsItIs) {
    std::filesystem::create_directories(home.Folder());
    // The user may still be able to save something from such a file, so neither reading nor
    // changing commands may replace it with a fresh list.
    const std::string damaged = "not a settings container\n";
    WriteFile(home.Startup(), damaged);
    const Refusal refusals[] = {
        {"list", {"list", "startup"}, 1, home.Startup() + ": not a readable start-up list"},
        {"add", {"add", "startup", "A", "/a"}, 1, home.Startup() + ": not a readable"},
        {"add-delay", {"add-delay", "3"}, 1, home.Startup() + ": not a readable"},
        {"remove", {"remove", "startup", "0"}, 1, home.Startup() + ": not a readable"},
        {"run", {"run"}, 1, home.Startup() + ": not a readable"},
    };
    for (const Refusal& r : refusals) {
        ExpectRefused(r, Run(r.args));
        // Checked after each command, so that a failure names the one that touched the file.
        EXPECT_EQ(ReadFile(home.Startup()), damaged) << r.what;
    }
}

TEST_F(CliEdit, HiddenEntriesAreKeptUnlessForced) {
    // Key 2 sits behind an empty name: no reader sees it, but a rewrite would lose it.
    SaveList(ListKind::Startup, {{"A", "/a", ""}, {"", "", ""}, {"Hidden", "/h", ""}});
    // Taken to show that the refused add left the file as it was, hidden entry included.
    std::string bytes = ReadFile(home.Startup());
    ExpectRefused({"hidden", {}, 1, "the start-up list file holds 1 field(s) that no reader sees"},
                  Run({"add", "startup", "B", "/b"}));
    EXPECT_EQ(ReadFile(home.Startup()), bytes);
    // With --force the list is written anew from what readers see. B gets key 1, the place of the
    // empty name, and the entry behind it drops out of the list.
    CliResult forced = Run({"add", "--force", "startup", "B", "/b"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(List("startup"), "0\tA\t/a\t\t\n1\tB\t/b\t\t\n");
    // What no reader saw is in a copy next to the list, and check names it.
    const std::string copy = forced.err.substr(forced.err.find(home.Startup() + ".unlisted-"));
    // The path of the copy is cut out of the message, from the list's path up to the end of that
    // line. In the copy, Hidden still has key 2.
    EXPECT_EQ(ListFile::LoadPath(copy.substr(0, copy.find('\n'))).Get(2).name, "Hidden");
    EXPECT_NE(Run({"check"}).out.find(home.Startup() + ".unlisted-"), std::string::npos);
}

// The name of a writer's add in a round: "w2r7". Built by appending (a string prepended to a
// temporary draws a false -Wrestrict alarm from GCC 12 in the release build).
std::string WriterEntry(int writer, int round) {
    return std::string("w")
        .append(std::to_string(writer))
        .append("r")
        .append(std::to_string(round));
}

// An add reads the list, appends to it and writes it back. If two could overlap, the later write
// would drop the other's entry, and the count at the end would fall short.
TEST_F(CliEdit, FourWritersAtOnceLoseNoChange) {
    // 4 * 150 = 600 adds in all.
    constexpr int WRITERS = 4, ROUNDS = 150;
    std::vector<std::thread> writers;
    // Atomic because all the writers count in it at the same time.
    std::atomic<int> failed = 0;
    for (int writer = 0; writer < WRITERS; ++writer) {
        // The writer's number is captured by value, as the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before the test ends.
        writers.emplace_back([&, writer] {
            for (int round = 0; round < ROUNDS; ++round) {
                const std::string name = WriterEntry(writer, round);
                // Quick-launch lists stop at ten, so the adds go to the start-up list.
                if (Run({"add", "startup", name, "/bin/true"}).status != 0)
                    ++failed;
            }
        });
    }
    // All writers must be finished before the count of failures and the list are read.
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failed, 0);
    std::vector<LaunchEntry> entries = ListFile::Load(ListKind::Startup).Walk();
    EXPECT_EQ(entries.size(), size_t(WRITERS * ROUNDS)) << "adds that exited 0 were lost";
    // Each writer's adds are in its own order.
    std::vector<int> next(WRITERS, 0);
    // Entries of different writers may be mixed in any way, but each writer waits for one add
    // before the next. next[w] is the round expected from writer w.
    for (const LaunchEntry& entry : entries) {
        // In "w2r7" the second character is the writer, '2' - '0' = 2. This reads one digit only,
        // so WRITERS must not go above ten.
        int writer = entry.name.c_str()[1] - '0';
        EXPECT_EQ(entry.name.str(), WriterEntry(writer, next[writer]));
        ++next[writer];
    }
}

TEST_F(CliEdit, ListsThatAreNoRegularFilesAreRefusedWithoutBlocking) {
    std::filesystem::create_directories(home.Folder());
    // Opening a FIFO to read normally waits until someone opens it to write. Nobody does here, so
    // a command that simply opened the list would hang the test.
    ASSERT_EQ(mkfifo(home.Startup().c_str(), 0600), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "startup"}, {"add", "startup", "A", "/a"}, {"run"}}) {
        CliResult result = Run(args);
        EXPECT_EQ(result.status, 1) << args[0];
        EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
    }
    EXPECT_NE(Run({"check"}).out.find("is not a regular file"), std::string::npos);
    struct stat info {};
    // lstat looks at the name itself. The FIFO must still be there, since an add that wrote a new
    // file over it would have hidden the problem.
    ASSERT_EQ(lstat(home.Startup().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
}

TEST_F(CliEdit, ABigFileIsRefusedAsDamagedAndKept) {
    std::filesystem::create_directories(home.Folder());
    // One byte over the limit, the smallest size that must be refused.
    WriteFile(home.Quick(), std::string(MAX_LIST_FILE_BYTES + 1, 'x'));
    CliResult result = Run({"add", "quick", "A", "/a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("more than any list holds"), std::string::npos) << result.err;
    // The size alone shows that the add did not put a new list in its place.
    EXPECT_EQ(std::filesystem::file_size(home.Quick()), size_t(MAX_LIST_FILE_BYTES + 1));
}

TEST_F(CliEdit, ASymbolicLinkPlantedByAnotherUserIsNotWrittenThrough) {
    // Giving a file to another owner takes root's rights, so for other users the case cannot be
    // set up and is skipped.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can hand a link to another user";
    // The link leads into a folder its owner could not write; root must not write there.
    std::filesystem::create_directories(home.Folder());
    const std::string secret = home.path + "/secret";
    std::filesystem::create_directory(secret);
    chmod(secret.c_str(), 0700);
    // The link leads to a file that does not exist yet. Any write that followed it would create
    // that file, which is what the check below looks for.
    ASSERT_EQ(symlink((secret + "/planted").c_str(), home.Quick().c_str()), 0);
    // lchown changes the link's owner and not that of its target; the refusal goes by this owner.
    ASSERT_EQ(lchown(home.Quick().c_str(), 4242, 4242), 0);
    CliResult result = Run({"add", "quick", "A", "/a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("owned by another user"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(secret + "/planted"));
    // A link of one's own to something that is not a regular file is refused as well.
    std::filesystem::remove(home.Quick());
    ASSERT_EQ(symlink("/dev/null", home.Quick().c_str()), 0);
    EXPECT_EQ(Run({"add", "quick", "A", "/a"}).status, 1);
    // The device must still be a character device: this test runs as root, and a list written in
    // its place would harm the whole system.
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// No fixture here: the null pointer stands for a HOME that is not set, so there is no home to hand
// over.
TEST(CliWithoutHome, RefusesEveryListCommand) {
    // Commands that only read or print, such as path and check, are included: without a home they
    // have no folder to speak of.
    const std::vector<std::vector<std::string>> commands = {{"list", "startup"},
                                                            {"add", "quick", "A", "/a"},
                                                            {"path"},
                                                            {"run"},
                                                            {"launch", "0"},
                                                            {"check"}};
    for (const auto& args : commands) {
        CliResult result = RunCli(args, nullptr);
        EXPECT_EQ(result.status, 1) << args[0];
        // The reason must come first in the message, whichever command was given.
        EXPECT_EQ(result.err.rfind("dawnrun: HOME is not set", 0), 0u) << args[0] << result.err;
    }
}

} // namespace
