// dawnrun status from the record that runs and launches write, and launch's report of a
// program that could not be started.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <algorithm>

#include <gtest/gtest.h>

#include "BackgroundRun.h"
#include "CliRunner.h"
#include "launch/ListFile.h"
#include "launch/RecordWatch.h"

namespace {

class CliStatus : public testing::Test {
protected:
    CliResult Run(const std::vector<std::string>& args) { return RunCli(args, &home); }
    TempHome home;
};

// The outcome column of each line of `status` (not on a terminal: RUN LIST KEY NAME PID
// OUTCOME).
std::vector<std::string> Outcomes(const std::string& out) {
    std::vector<std::string> outcomes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::string key = line;
        for (int i = 0; i < 2; ++i)
            key = key.substr(key.find('\t') + 1);
        outcomes.push_back(key.substr(0, key.find('\t')) + " " + line.substr(line.rfind('\t') + 1));
    }
    return outcomes;
}

TEST_F(CliStatus, TheLastRunEntryByEntryAndExitOneWhenOneFailed) {
    CliResult none = Run({"status"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, "dawnrun: no start-up run is recorded in " + home.State() + "\n");

    SaveList(ListKind::Startup, {{"Fine", "/bin/sleep", "5"},
                                 {"Gone", home.path + "/no-such-program", ""},
                                 // The shell that runs the command line is what gets the signal.
                                 {"Killed", "/bin/kill", "-9 $$"},
                                 {"Three", "/bin/sh", "-c 'exit 3'"},
                                 {"Ready", "/bin/true", ""}});
    // The longest timeout: a second of this run lasts 5 ms, and a loaded machine may take
    // longer than the default 30 of them to run /bin/true. A wait that slept past the exit
    // instead of waking on it would hold the run for those 432 s, past the test's limit.
    ASSERT_EQ(Run({"set", "startup", "4", "wait", "exit", "timeout", "86400"}).status, 0);
    EXPECT_EQ(Run({"run", "--pace-ms", "5"}).status, 1);
    // The exit wait wakes on the pidfd, before the reaper has written the exit it reaped:
    // run waits for that record before it ends, so both exits are there at once.
    EXPECT_EQ(CountEvents(ReadRecord(), RecordEventKind::Exited), 2);
    CliResult status = Run({"status"});
    EXPECT_EQ(status.status, 1);
    std::vector<std::string> outcomes = Outcomes(status.out);
    ASSERT_EQ(outcomes.size(), 5u) << status.out;
    EXPECT_EQ(outcomes[0], "0 running");
    EXPECT_EQ(outcomes[1], "1 could not be started (status 127): " + home.path +
                               "/no-such-program: No such file or directory");
    EXPECT_EQ(outcomes[2], "2 killed by signal 9 (Killed)");
    EXPECT_EQ(outcomes[3], "3 exited with status 3");
    EXPECT_EQ(outcomes[4].rfind("4 exited with status 0; wait met after ", 0), 0u) << outcomes[4];

    CliResult json = Run({"status", "--json"});
    EXPECT_NE(json.out.find("\"name\": \"Gone\", \"command\": \"\\\"" + home.path +
                            "/no-such-program\\\" \""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"failed\": true"), std::string::npos);

    // A later run that goes well is the one status shows.
    SaveList(ListKind::Startup, {{"Ok", "/bin/true", ""}});
    Run({"run", "--pace-ms", "5"});
    status = Run({"status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(Outcomes(status.out), std::vector<std::string>{"0 exited with status 0"});
    CliResult all = Run({"status", "--all"});
    EXPECT_EQ(Outcomes(all.out).size(), 6u) << "both runs";
    EXPECT_EQ(all.status, 0) << "the last run decides";
}

TEST_F(CliStatus, LaunchReportsAProgramThatCouldNotBeStarted) {
    SaveList(ListKind::QuickLaunch,
             {{"Gone", home.path + "/nowhere", ""}, {"Ok", "/bin/true", ""}});
    CliResult gone = Run({"launch", "0"});
    EXPECT_EQ(gone.status, 1);
    // After what the shell itself said on the way.
    std::string said = "dawnrun: could not start Gone: " + home.path +
                       "/nowhere: No such file or directory (exit status 127)\n";
    EXPECT_EQ(gone.err.substr(gone.err.size() - std::min(gone.err.size(), said.size())), said);
    CliResult ok = Run({"launch", "1"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out.rfind("started Ok (pid ", 0), 0u);
    // launch waits for the first second only: on a loaded machine /bin/true may end later.
    EXPECT_TRUE(WaitForRecord(home.State(), [](const std::vector<RecordEvent>& events) {
        return CountEvents(events, RecordEventKind::Exited) == 1;
    }));
    // Quick launches are runs of their own, shown with --all only.
    CliResult all = Run({"status", "--all"});
    EXPECT_EQ(Outcomes(all.out),
              (std::vector<std::string>{"0 could not be started (status 127): " + home.path +
                                            "/nowhere: No such file or directory",
                                        "1 exited with status 0"}));
}

TEST_F(CliStatus, ARunCutShortNamesTheEntriesItNeverStarted) {
    SaveList(ListKind::Startup,
             {{"A", "/bin/true", ""}, {"Delay", "", "1"}, {"B", "/bin/true", ""}, {"C", "", ""}});
    // A path nobody makes: the run waits there until it is killed.
    ASSERT_EQ(Run({"set", "startup", "0", "wait", "path", home.path + "/never", "timeout", "86400"})
                  .status,
              0);
    BackgroundRun run(home, {"run"});
    // A's end is written after its start, by the run's record writer: waited for itself.
    ASSERT_TRUE(run.WaitFor([](const std::vector<RecordEvent>& events) {
        return std::any_of(events.begin(), events.end(), [](const RecordEvent& event) {
            return event.kind == RecordEventKind::Exited && event.name == "A";
        });
    }));
    std::string pid = std::to_string(run.Pid());
    CliResult going = Run({"status"});
    EXPECT_EQ(going.status, 0) << going.err;
    EXPECT_NE(going.err.find(": still running (pid " + pid + ")\n"), std::string::npos)
        << going.err;
    EXPECT_EQ(Outcomes(going.out),
              (std::vector<std::string>{"0 exited with status 0", "2 not started yet",
                                        "3 not started yet"}));

    run.Kill();
    run.Finish();
    CliResult cut = Run({"status"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find(": cut short: its process (pid " + pid +
                           ") ended before the run did; never started: B, C\n"),
              std::string::npos)
        << cut.err;
    EXPECT_EQ(Outcomes(cut.out), (std::vector<std::string>{"0 exited with status 0",
                                                           "2 never started", "3 never started"}));
    CliResult json = Run({"status", "--json"});
    EXPECT_NE(json.out.find("\"run-state\": \"cut short\""), std::string::npos) << json.out;

    // The next run that gets to its end is the one shown.
    SaveList(ListKind::Startup, {{"A", "/bin/true", ""}});
    ASSERT_EQ(Run({"run", "--pace-ms", "5"}).status, 0);
    CliResult fine = Run({"status"});
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fine.err, "");
}

TEST_F(CliStatus, AllFiveStartsAreRecordedWithDescriptorsShort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer runtimes need descriptors of their own to check each new thread.
    GTEST_SKIP() << "not with descriptors short under a sanitizer";
#endif
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back({"S" + std::to_string(i), "/bin/sleep", "60"});
    SaveList(ListKind::Startup, entries);
    // Descriptors for its own use and the five programs' pidfds, and none to spare.
    BackgroundRun run(home, {"run", "--pace-ms", "5"}, {"prlimit", "--nofile=11"});
    EXPECT_TRUE(run.Finish());
    std::vector<RecordEvent> events = ReadRecord();
    for (const RecordEvent& event : events) {
        if (event.kind == RecordEventKind::Start)
            kill(-event.pid, SIGKILL); // its process group
    }
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(CountEvents(events, RecordEventKind::Start), 5) << run.result.err;
    EXPECT_EQ(CountEvents(events, RecordEventKind::Lost), 0);
    CliResult status = Run({"status"});
    EXPECT_EQ(Outcomes(status.out).size(), 5u) << status.out;
    EXPECT_EQ(status.err, "");
}

// What status says when its record cannot be taken as it is. `%R` stands for the record's
// path, `%S` for its size.
struct RecordCase {
    const char* what;
    std::function<void(const TempHome&)> place;
    std::string said; // on standard error, after "dawnrun: "
};

TEST_F(CliStatus, AnythingButARegularRecordIsNotReadAndSaysWhy) {
    const RecordCase cases[] = {
        {"a FIFO", [](const TempHome& home) { mkfifo(home.Record().c_str(), 0600); },
         "the record of starts %R is not a regular file: not read"},
        {"a link to an endless file",
         [](const TempHome& home) { symlink("/dev/zero", home.Record().c_str()); },
         "the record of starts %R is a symbolic link: not read"},
        {"a file past any record's size",
         [](const TempHome& home) {
             std::string junk(size_t(MAX_RECORD_READ_BYTES), 'x'); // no line feed at all
             WriteFile(home.Record(), junk + "\n" + ReadFile(home.Record() + ".kept"), 0600);
         },
         "the record of starts %R holds %S bytes, more than it ever grows to: only its last " +
             std::to_string(MAX_RECORD_READ_BYTES) + " are read"},
    };
    SaveList(ListKind::Startup, {{"A", "/bin/true", ""}});
    ASSERT_EQ(Run({"run", "--pace-ms", "5"}).status, 0);
    std::filesystem::rename(home.Record(), home.Record() + ".kept");
    for (const RecordCase& c : cases) {
        std::filesystem::remove(home.Record());
        c.place(home);
        // A reader that waits on the FIFO or reads the endless file would be ended here.
        CliResult status = RunCli({"status"}, &home, {"timeout", "10"});
        std::string said = c.said;
        said.replace(said.find("%R"), 2, home.Record());
        if (size_t size = said.find("%S"); size != std::string::npos)
            said.replace(size, 2, std::to_string(std::filesystem::file_size(home.Record())));
        EXPECT_EQ(status.status, 1) << c.what;
        EXPECT_EQ(status.err.substr(0, status.err.find('\n') + 1), "dawnrun: " + said + "\n")
            << c.what;
    }
    // Past the junk, the record's own lines are still read.
    CliResult status = RunCli({"status"}, &home);
    EXPECT_EQ(Outcomes(status.out), std::vector<std::string>{"0 exited with status 0"});
}

} // namespace
