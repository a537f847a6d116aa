// dawnrun status from the record that runs and launches write, and launch's report of a
// program that could not be started.
#include <gtest/gtest.h>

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

} // namespace
