// Outside input that has broken launchers before: paths full of shell syntax, long and
// non-ASCII names, pause texts that are not numbers, odd or missing home folders and list
// files that are not list files. Each gives a clear error or the documented silent result,
// never a crash, a wrong program or a lost list.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "FaultSupport.h"
#include "core/Message.h"
#include "launch/CommandLine.h"
#include "launch/ListFile.h"
#include "launch/Process.h"
#include "launch/StartupRun.h"
#include "storage/File.h"

namespace faults {
namespace {

// Runs one command line through the real shell and waits for its end.
std::optional<ChildExit> RunCommandLine(const os::String& line) {
    // The exit callback fills result and wakes the waiter through these locals, so both sides
    // touch result only under lock.
    std::mutex lock;
    std::condition_variable ended;
    std::optional<ChildExit> result;
    pid_t pid = StartCommandLine(line, [&](pid_t, const ChildExit& exit) {
        std::lock_guard hold(lock);
        result = exit;
        ended.notify_all();
    });
    // A line that could not be started has no end to wait for. The caller gets the same empty
    // result as for a program that outlasts the wait.
    if (pid < 0)
        return std::nullopt;
    std::unique_lock hold(lock);
    // The predicate lets a child that ended before this wait began count at once, and it ignores
    // spurious wakeups. After 20 seconds without an exit, result is still empty.
    ended.wait_for(hold, 20s, [&] { return result.has_value(); });
    return result;
}

// --- Paths: the program at the path runs, with the parameter's words as its arguments -------

TEST(BadInput, APathFullOfShellSyntaxRunsTheProgramAtThatPath) {
    // Each name goes in as a single folder name, so none may contain a slash. The last one mixes
    // backslashes, quotes, a dollar and backquotes, where escaping one character can spoil the
    // escape of the next.
    const char* const folderNames[] = {
        "blank in name",    "double\"quote",       "dollar $HOME ${PATH} $(false)",
        "back`false`quote", "new\nline",           "back\\slash\\",
        "single'quote",     "semi;colon && pipe|", "glob * ? [a]",
        "-leading-dash",    "Grüße € 日本",        "\\\"$`all\\`$\"\\",
    };
    ScratchFolder scratch;
    for (const char* name : folderNames) {
        SCOPED_TRACE(name);
        std::string folder = scratch.Path() + "/" + name;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::string program = folder + "/program";
        std::string record = scratch.Path() + "/record";
        // Every round uses the same record file. Removing it keeps an earlier round's output from
        // being read as this one's.
        unlink(record.c_str());
        // The script writes its own path, the number of its arguments and then each argument on a
        // line. The record's path is quoted because a shell parses the script too.
        WriteScript(program, "printf '%s\\n' \"$0\" \"$#\" \"$@\" > " + ShellQuote(record));

        std::optional<ChildExit> exit =
            RunCommandLine(BuildLaunchCommandLine(program, "one 'two three'"));
        ASSERT_TRUE(exit) << "the program did not end";
        EXPECT_TRUE(exit->exited && exit->status == 0) << "status " << exit->status;
        // "one 'two three'" must arrive as two words, so the count is 2; losing the quotes would
        // give 3. The comparison is of the whole text, so a folder name with a newline in it still
        // matches.
        EXPECT_EQ(ReadBytes(record), program + "\n2\none\ntwo three\n");
    }
}

// --- Names: kept byte for byte, however long or wide; the CLI shows them ------------------

TEST(BadInput, LongAndNonAsciiEntriesRoundTripAndTheCliListsThem) {
    ScratchFolder home;
    HomeScope homeScope(home.Path());
    // The second entry has a name and a parameter of 10000 bytes and a path of 10005. The pause
    // has an empty path, which must survive as an empty field.
    const std::vector<LaunchEntry> list = {
        {"Grüße, 日本語, emoji 🚀 and é", "/opt/Ünïcode/程序", "--title=«ok»"},
        {std::string(10000, 'n'), "/bin/" + std::string(10000, 'p'), std::string(10000, 'a')},
        {"Delay", "", "5"},
    };
    SaveList(ListKind::Startup, list);
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk(), list);

    Finished listed = RunToEnd({DAWNRUN_CLI_BINARY, "list", "startup"});
    ASSERT_TRUE(listed.ended && !listed.signaled && listed.status == 0) << listed.err;
    std::string expected;
    // A line is the key, name, path and parameter, then an empty fifth column, hence the tab
    // before the newline. The pause gives "2", "Delay", nothing, "5", nothing.
    for (size_t i = 0; i < list.size(); ++i)
        expected += std::to_string(i) + "\t" + list[i].name.str() + "\t" + list[i].path.str() +
                    "\t" + list[i].parameter.str() + "\t\n";
    EXPECT_EQ(listed.out, expected);
}

// --- Pauses: read as atoi reads them, never negative and never a stall ---------------------

class RecordingPacer : public Pacer {
public:
    // Time stands still except in WaitUntil, so the walk's pauses can be measured exactly without
    // sleeping.
    os::bigtime_t Now() override { return now; }
    bool WaitUntil(os::bigtime_t due) override {
        // A due time already past must not turn the clock back.
        now = std::max(now, due);
        return true;
    }
    os::bigtime_t now = 0;
};

TEST(BadInput, PauseTextsFromTheListFileNeverStallTheWalk) {
    // Each text is paired with the pause expected in seconds. Negative values become 0 and large
    // ones stop at MAX_PAUSE_SECONDS. 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits;
    // -2147483649 would wrap to a huge positive pause. Reading stops at the first character that
    // is no digit, so "0x10" is 0 and "1e9" is 1.
    const std::pair<std::string, int> cases[] = {
        {"-5", 0},
        {"-2147483649", 0},
        {std::string(10000, '9'), MAX_PAUSE_SECONDS},
        {"4294967297", MAX_PAUSE_SECONDS},
        {"0x10", 0},
        {"1e9", 1},
        {"3 seconds", 3},
        {"٣", 0}, // an Arabic-Indic three is no digit to atoi
        {"\v\f\r 2", 2},
        {"--1", 0},
        {"", 0},
    };
    ScratchFolder home;
    HomeScope homeScope(home.Path());
    for (const auto& [text, seconds] : cases) {
        // Cut to 20 characters, or a failure would print all 10000 nines.
        SCOPED_TRACE(text.substr(0, 20));
        // A pause between two programs: the second starts one second plus the pause later.
        SaveList(ListKind::Startup,
                 {{"A", "/bin/true", ""}, {"Delay", "", text}, {"B", "/bin/true", ""}});
        RecordingPacer pacer;
        std::vector<os::bigtime_t> starts;
        // Stands in for the real start: it notes the pacer's time and returns a made-up process
        // ID, so no program runs.
        RunStartupList(pacer, [&](const RunStep&) {
            starts.push_back(pacer.Now());
            return pid_t(4242);
        });
        // Three entries give two starts, as the pause is waited out and never handed to the start
        // callback.
        ASSERT_EQ(starts.size(), 2u);
        // "3 seconds" must put the starts 1 + 3 = 4 seconds apart; a pause of 0 still leaves the
        // one second between programs.
        EXPECT_EQ(starts[1] - starts[0], (1 + os::bigtime_t(seconds)) * MICROSECONDS_PER_SECOND);
    }
}

// --- HOME: unset, unusable or with blanks ------------------------------------------------

TEST(BadInput, WithoutHomeNothingIsReadOrWrittenAndTheCliSaysWhy) {
    HomeScope noHome(std::nullopt);
    EXPECT_THROW(SaveList(ListKind::Startup, {{"A", "/bin/true", ""}}), os::FileError);
    EXPECT_THROW(ListFile::Load(ListKind::QuickLaunch), os::FileError);
    for (auto command : {std::vector<std::string>{"add", "startup", "A", "/bin/true"},
                         std::vector<std::string>{"list", "quick"}}) {
        // With the binary in front, command[1] is the subcommand, which labels the failures below.
        command.insert(command.begin(), DAWNRUN_CLI_BINARY);
        Finished run = RunToEnd(command);
        // A crash must not pass for a refusal, so the run has to end without a signal before its
        // status counts.
        ASSERT_TRUE(run.ended && !run.signaled) << command[1];
        EXPECT_NE(run.status, 0) << command[1];
        EXPECT_NE(run.err.find("HOME"), std::string::npos) << run.err;
    }
}

// A regular file stands where a parent folder of HOME should be, so no list folder can be made
// below it.
TEST(BadInput, AHomeBelowAFileFailsCleanlyAndChangesNothing) {
    ScratchFolder scratch;
    std::string blocker = scratch.Path() + "/a-file";
    WriteBytes(blocker, "not a folder");
    std::string home = blocker + "/home";
    HomeScope homeScope(home);
    try {
        SaveList(ListKind::Startup, {{"A", "/bin/true", ""}});
        ADD_FAILURE() << "a save below a regular file reported success";
    } catch (const os::FileError& error) {
        // The system's own reason has to reach the caller: ENOTDIR says that a part of the path is
        // not a folder.
        EXPECT_EQ(error.GetError(), ENOTDIR);
    }
    Finished run = RunToEnd({DAWNRUN_CLI_BINARY, "add", "startup", "A", "/bin/true"});
    ASSERT_TRUE(run.ended && !run.signaled);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(home), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
}

TEST(BadInput, AHomeWithBlanksAndQuotesHoldsTheListsWhereItSays) {
    ScratchFolder scratch;
    // The "$HOME" here is literal text in the folder's name; expanding it anywhere would lead to
    // another path.
    std::string home = scratch.Path() + "/my home 'dir' \"x\" $HOME";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    HomeScope homeScope(home);
    SaveList(ListKind::QuickLaunch, {{"A", "/bin/true", ""}});
    Finished add = RunToEnd({DAWNRUN_CLI_BINARY, "add", "quick", "B", "/bin/false"});
    ASSERT_TRUE(add.ended && add.status == 0) << add.err;
    // One entry was saved in this process and one by the CLI. Loading from a path spelled out here
    // shows that both used this very folder.
    ListFile stored = ListFile::LoadPath(home + "/Settings/Dawnrun/QuickLaunch");
    EXPECT_EQ(stored.Walk(),
              (std::vector<LaunchEntry>{{"A", "/bin/true", ""}, {"B", "/bin/false", ""}}));
}

// --- Damaged list files: refused by the CLI, left as they are; the walk starts nothing ----

std::string ValidListBytes() {
    // An entry is three strings under its key, in the order name, path, parameter. The parameter
    // comes last and is empty; DamagedLists counts back from the end of these bytes, so changing
    // it moves what is damaged there.
    os::Message list;
    list.AddString("0", "Editor");
    list.AddString("0", "/usr/bin/editor");
    list.AddString("0", "");
    std::vector<uint8_t> bytes = list.Flatten();
    return std::string(bytes.begin(), bytes.end());
}

struct Damage {
    const char* what;
    std::string bytes;
};

std::vector<Damage> DamagedLists() {
    std::string valid = ValidListBytes();
    std::string huge = valid;
    // Read low byte first, the four bytes make 0x7fffffff, or 2147483647 fields, far more than the
    // file could hold.
    huge[12] = '\xff', huge[13] = '\xff', huge[14] = '\xff', huge[15] = '\x7f'; // field count
    std::string stringLength = valid;
    stringLength[stringLength.size() - 4] = '\x7f'; // the last value's length
    return {
        {"garbage", "this is not a list file at all"},
        {"cut in the middle", valid.substr(0, valid.size() / 2)},
        {"one byte short", valid.substr(0, valid.size() - 1)},
        {"a trailing byte", valid + "x"},
        {"a huge field count", huge},
        {"a value longer than the file", stringLength},
        {"another magic", "XXXX" + valid.substr(4)},
    };
}

TEST(BadInput, ADamagedListIsRefusedByTheCliAndKeepsItsBytes) {
    for (const Damage& damage : DamagedLists()) {
        SCOPED_TRACE(damage.what);
        ScratchFolder home;
        HomeScope homeScope(home.Path());
        // Saving an empty list first creates the folder and the file that the damaged bytes then
        // replace.
        SaveList(ListKind::Startup, {});
        std::string file = *ListFilePath(ListKind::Startup);
        WriteBytes(file, damage.bytes);
        for (auto command : {std::vector<std::string>{"add", "startup", "A", "/bin/true"},
                             std::vector<std::string>{"remove", "startup", "0"},
                             std::vector<std::string>{"list", "startup"}}) {
            command.insert(command.begin(), DAWNRUN_CLI_BINARY);
            Finished run = RunToEnd(command);
            ASSERT_TRUE(run.ended && !run.signaled) << command[1];
            EXPECT_NE(run.status, 0) << command[1];
            EXPECT_FALSE(run.err.empty()) << command[1];
        }
        // Checked after all three commands, so neither the two that would write nor the one that
        // reads may have touched the file.
        EXPECT_EQ(ReadBytes(file), damage.bytes);
    }
}

TEST(BadInput, ADamagedListStartsNothing) {
    // Kept outside the loop so that one view, made when first needed, serves every kind of damage.
    std::vector<os::View*> views;
    for (const Damage& damage : DamagedLists()) {
        SCOPED_TRACE(damage.what);
        ScratchFolder home;
        HomeScope homeScope(home.Path());
        SaveList(ListKind::Startup, {});
        SaveList(ListKind::QuickLaunch, {});
        WriteBytes(*ListFilePath(ListKind::Startup), damage.bytes);
        WriteBytes(*ListFilePath(ListKind::QuickLaunch), damage.bytes);
        RecordingPacer pacer;
        int starts = 0;
        // Only the walk is captured, so the text compared below holds nothing from the quick
        // launch further down.
        testing::internal::CaptureStderr();
        RunStartupList(pacer, [&](const RunStep&) { return pid_t(++starts); });
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(starts, 0);
        // The Dock's log says why, as the list is there but cannot be read.
        EXPECT_EQ(said.rfind("Dawnrun: cannot read the start-up list: ", 0), 0u) << said;
        // The quick launch half needs the plugin; without it only the start-up list is checked.
        if (HavePlugin()) {
            if (views.empty())
                views.push_back(NewDawnrunView());
            QuickLaunch(views[0], 0);
            // QuickLaunch takes no start callback to count with, so a wrongly started program is
            // looked for among this process's children.
            EXPECT_TRUE(ChildrenOfThisProcess().empty()) << "a quick launch started a program";
        }
    }
}

// Unlike a damaged list, a list that was never saved is an ordinary state, so the walk must not
// log anything about it.
TEST(BadInput, AMissingListStartsNothingAndSaysNothing) {
    ScratchFolder home;
    HomeScope homeScope(home.Path());
    RecordingPacer pacer;
    int starts = 0;
    testing::internal::CaptureStderr();
    RunStartupList(pacer, [&](const RunStep&) { return pid_t(++starts); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(starts, 0);
}

} // namespace
} // namespace faults
