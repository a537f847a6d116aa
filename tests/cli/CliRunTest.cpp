// dawnrun run, launch and check.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "BackgroundRun.h"
#include "CliRunner.h"
#include "launch/ListFile.h"

namespace {

// Tests that start programs judge them by the log each one appends to, and the command by its
// output and exit status. Reading the log apart from the output shows what really ran, not only
// what was announced.
class CliRun : public testing::Test {
protected:
    CliResult Run(const std::vector<std::string>& args) { return RunCli(args, &home); }
    // A program entry that appends its name to the log.
    LaunchEntry Logger(const std::string& name) {
        // For A the program is /bin/sh with the parameter -c 'echo A >> HOME/log'; the quotes make
        // the whole echo command a single argument.
        return {name, "/bin/sh", "-c 'echo " + name + " >> " + log + "'"};
    }

    TempHome home;
    // Built from home, so it has to stay declared after it: members are initialised in the order
    // of declaration.
    std::string log = home.path + "/log";
};

TEST_F(CliRun, RunWalksTheListInOrderWithItsPauses) {
    // An entry named Delay with an empty path is a pause, its parameter the seconds. With
    // --pace-ms 5 a second lasts 5 ms, yet the output goes on speaking of seconds.
    SaveList(ListKind::Startup, {Logger("A"), {"Delay", "", "2"}, Logger("B")});
    CliResult result = Run({"run", "--pace-ms", "5"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "[1/3] starting A\n"
                          "[2/3] pause of 2 s\n"
                          "[3/3] starting B\n"
                          "done: 2 program(s) started, 1 pause(s) of 2 s in all\n");
    std::string logged = ReadFile(log);
    // The run fixes the order of the starts, not the moment at which each shell writes its line,
    // so both orders are accepted.
    EXPECT_TRUE(logged == "A\nB\n" || logged == "B\nA\n") << logged;
}

TEST_F(CliRun, SummaryNamesProgramsThatCouldNotBeRun) {
    // Mode 0644 leaves out the execute bit, so the file is found but cannot be executed: status
    // 126, where a missing program gives 127.
    WriteFile(home.path + "/not-executable", "#!/bin/sh\n", 0644);
    SaveList(ListKind::Startup, {{"Gone", home.path + "/no-such-program", ""},
                                 Logger("Fine"),
                                 {"Locked", home.path + "/not-executable", ""},
                                 {"Fails", "/bin/sh", "-c 'exit 3'"}});
    CliResult result = Run({"run", "--pace-ms", "1"});
    EXPECT_EQ(result.status, 1);
    // Cuts off the progress lines. The two programs started are Fine and Fails: exit status 3
    // means that the program did run, so Fails is not listed among those that could not.
    std::string summary = result.out.substr(result.out.find("done:"));
    EXPECT_EQ(summary, "done: 2 program(s) started, 0 pause(s) of 0 s in all; 2 could not be run:\n"
                       "  Gone (key 0): exit status 127: not found\n"
                       "  Locked (key 2): exit status 126: cannot be executed\n");
}

TEST_F(CliRun, DryRunPrintsCommandLinesAndPausesOnly) {
    // Covers the odd inputs: quotes inside a path are printed with backslashes, a pause of "abc"
    // counts as 0 and 99999999999 is cut to 86400 seconds, one day.
    SaveList(ListKind::Startup, {{"Term", "/usr/bin/x \"term\"", "-e top"},
                                 {"Delay", "", "abc"},
                                 {"Delay", "", "99999999999"},
                                 Logger("Never")});
    CliResult result = Run({"run", "--dry-run"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "0\tstart\t\"/usr/bin/x \\\"term\\\"\" -e top\n"
                          "1\tpause\t0\n"
                          "2\tpause\t86400\n"
                          "3\tstart\t\"/bin/sh\" -c 'echo Never >> " +
                              log + "'\n");
    // The log would exist if the dry run had started Never.
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(CliRun, EmptyListRunsNothing) {
    // No list has been saved in this home, and run treats that as an empty list, not as an error.
    CliResult result = Run({"run"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "done: 0 program(s) started, 0 pause(s) of 0 s in all\n");
}

TEST_F(CliRun, LaunchStartsTheQuickLaunchEntryUnderItsKey) {
    std::string fifo = home.path + "/started";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the launch and without blocking: a plain open for reading would wait for a
    // writer, and the shell's open for writing would wait for a reader.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Key 2 behind an empty name: the menu still shows it, so launch starts it.
    SaveList(
        ListKind::QuickLaunch,
        {{"A", "/a", ""}, {"", "", ""}, {"Delay", "/bin/sh", "-c 'echo launched > " + fifo + "'"}});
    // The entry is named Delay, but in the quick-launch list its path is started like that of any
    // other entry.
    CliResult result = Run({"launch", "2"});
    EXPECT_EQ(result.status, 0) << result.err;
    pollfd wait{reader, POLLIN, 0};
    // launch may return before its program has written, so the test waits for the data, up to 20
    // seconds. ASSERT stops it here if nothing comes, before the read.
    ASSERT_EQ(poll(&wait, 1, 20000), 1);
    char buffer[32] = {};
    EXPECT_EQ(std::string(buffer, size_t(read(reader, buffer, sizeof buffer))), "launched\n");
    close(reader);

    // Key 1 is the entry with the empty name, 3 lies past the end and x is no number; all three
    // get the same message.
    for (const char* key : {"1", "3", "x"}) {
        result = Run({"launch", key});
        EXPECT_EQ(result.status, 1) << key;
        EXPECT_EQ(result.err,
                  std::string("dawnrun: the quick-launch list has no entry under key '") + key +
                      "': nothing started\n");
    }
}

// A Unix socket that takes every connection and never says a word, or hangs each one up at
// once: a session bus that has stopped answering, or one that goes away.
class SilentListener {
public:
    enum class Mode { Mute, HangUp };
    // The socket is bound and listening before the thread starts, so a client can connect as soon
    // as the constructor returns, even if Serve has not yet run.
    SilentListener(const std::string& path, Mode mode) : mode(mode) {
        listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most one byte less than the field is copied into a zeroed address, so the path always
        // ends in a NUL.
        strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listening, SOMAXCONN);
        server = std::thread([this] { Serve(); });
    }
    // The write makes stop readable and so wakes Serve from its endless poll. The descriptors are
    // closed only after the join, since the thread uses them until then.
    ~SilentListener() {
        uint64_t one = 1;
        (void)!write(stop, &one, sizeof one);
        server.join();
        close(listening);
        close(stop);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

private:
    void Serve() {
        // Holds the mute connections open until the end. Closing them earlier would turn silence
        // into a hang-up, which is the other mode.
        std::vector<int> accepted;
        for (;;) {
            pollfd ready[2] = {{listening, POLLIN, 0}, {stop, POLLIN, 0}};
            if (poll(ready, 2, -1) < 0 && errno != EINTR)
                break;
            // Looked at before accepting, so a request to stop wins over a connection that is
            // waiting.
            if (ready[1].revents != 0)
                break;
            int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && mode == Mode::HangUp)
                close(client);
            else if (client >= 0)
                accepted.push_back(client);
        }
        for (int client : accepted)
            close(client);
    }

    Mode mode;
    int listening = -1;
    // Initialised ahead of the constructor's body, where the thread that polls it is started.
    int stop = eventfd(0, EFD_CLOEXEC);
    std::thread server;
};

// Sets an environment variable for the life of the object.
class EnvironmentVariable {
public:
    // Copies the old value before setenv, which may invalidate the pointer getenv returned. Only
    // the pointer to the name is kept, so the name must outlive the object; a string literal does.
    EnvironmentVariable(const char* name, const std::string& value) : name(name) {
        if (const char* old = getenv(name))
            oldValue = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (oldValue)
            setenv(name, oldValue->c_str(), 1);
        else
            unsetenv(name);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name;
    // Empty when the variable was not set, which differs from set to an empty string: the
    // destructor unsets it in the first case and puts the empty string back in the second.
    std::optional<std::string> oldValue;
};

TEST_F(CliRun, ABusThatNeverAnswersHoldsTheRunNoLongerThanItsTimeout) {
    SaveList(ListKind::Startup, {Logger("A"), Logger("B"), Logger("C")});
    // Only A waits for the bus, for at most 2 seconds; B and C have no condition and must not be
    // held up beyond that.
    ASSERT_EQ(
        Run({"set", "startup", "0", "wait", "bus", "org.example.Never", "timeout", "2"}).status, 0);
    const std::pair<const char*, SilentListener::Mode> buses[] = {
        {"mute", SilentListener::Mode::Mute},
        {"gone", SilentListener::Mode::HangUp},
    };
    for (auto [what, mode] : buses) {
        std::string socketPath = home.path + "/bus-" + what;
        // The listener comes first, then the address that points to it, then the run. They are
        // destroyed in reverse, so the bus outlives the run that uses it.
        SilentListener bus(socketPath, mode);
        EnvironmentVariable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath);
        // Clears the record of the pass before, whose start of C would otherwise satisfy the wait
        // below at once.
        std::filesystem::remove_all(home.State());
        BackgroundRun run(home, {"run", "--pace-ms", "5"});
        EXPECT_TRUE(run.WaitFor([](const std::vector<RecordEvent>& events) {
            return HasStartOf(events, "C");
        })) << what
            << ": the entry after the next is never started";
        EXPECT_TRUE(run.Finish()) << what << ": the run never ends";
        EXPECT_EQ(run.result.status, 0) << what << ": " << run.result.err;
        // The text stops before the time, which varies from run to run. A wait that times out is
        // reported but is no failure: the status above is still 0.
        EXPECT_NE(run.result.out.find("[1/3] A: wait bus timed out after "), std::string::npos)
            << what << ": " << run.result.out;
    }
}

struct CheckCase {
    const char* what;
    std::vector<LaunchEntry> startup, quick;
    std::vector<std::string> lines; // expected output, %H standing for HOME
};

// Searches from the beginning after each replacement, so home must not contain %H itself or the
// loop would not end.
std::string WithHome(std::string text, const std::string& home) {
    for (size_t at; (at = text.find("%H")) != std::string::npos;)
        text.replace(at, 2, home);
    return text;
}

TEST_F(CliRun, CheckReportsEachBrokenEntryWithItsListAndKey) {
    WriteFile(home.path + "/plain", "data", 0644);
    std::filesystem::create_directories(home.path + "/folder");
    // Gives keys 0 to 10. Only key 10 lies beyond the last one the menu shows, so one line is
    // expected for eleven entries.
    std::vector<LaunchEntry> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back({"Q" + std::to_string(i), "/bin/true", ""});
    // Lines that say fine come before the problems, even when the fine list is quick and the
    // problem is in startup. Names, paths and parameters with a NUL are built with an explicit
    // length, since a string made from a plain literal would end at the first NUL. For " 90000s"
    // the leading blank and the trailing letter do not matter: it reads as 90000 and is cut to
    // 86400.
    const CheckCase cases[] = {
        {"sound lists",
         {{"Sh", "sh", "-c true"}, {"Delay", "", "3"}},
         {{"T", "/bin/true", ""}},
         {"startup: %H/Settings/Dawnrun/Dawnrun: fine",
          "quick: %H/Settings/Dawnrun/QuickLaunch: fine"}},
        {"missing program",
         {{"Gone", "%H/nothing", ""}},
         {},
         {"quick: %H/Settings/Dawnrun/QuickLaunch: fine",
          "startup key 0: Gone: %H/nothing does not exist"}},
        {"not executable",
         {},
         {{"Plain", "%H/plain", ""}, {"Dir", "%H/folder", ""}},
         {"startup: %H/Settings/Dawnrun/Dawnrun: fine",
          "quick key 0: Plain: %H/plain is not executable",
          "quick key 1: Dir: %H/folder is a folder, not a program"}},
        {"not in PATH",
         {{"Cmd", "no-such-command-dawnrun", ""}},
         {},
         {"quick: %H/Settings/Dawnrun/QuickLaunch: fine",
          "startup key 0: Cmd: no-such-command-dawnrun is not found in PATH"}},
        {"empty path",
         {{"Empty", "", ""}},
         {},
         {"quick: %H/Settings/Dawnrun/QuickLaunch: fine",
          "startup key 0: Empty: the program path is empty"}},
        {"pauses that pause nothing or are cut",
         {{"Delay", "", "abc"}, {"Delay", "", "-4"}, {"Delay", "", " 90000s"}},
         {},
         {"quick: %H/Settings/Dawnrun/QuickLaunch: fine",
          "startup key 0: pause entry with parameter \"abc\" pauses nothing",
          "startup key 1: pause entry with parameter \"-4\" pauses nothing",
          "startup key 2: pause of 90000 s is cut to a day (86400 s)"}},
        {"hidden behind an empty name",
         {{"A", "/bin/true", ""}, {"", "", ""}, {"H", "/bin/true", ""}},
         {},
         {"quick: %H/Settings/Dawnrun/QuickLaunch: fine",
          "startup key 1: an empty name ends the list: 1 later entries are never started"}},
        {"NUL bytes",
         {{std::string("N\0ame", 5), "/bin/true", ""},
          {"P", "/bin/tr", std::string("a\0b", 3)},
          {"Cut", std::string("/bin/true\0/x", 12), ""}},
         {},
         {"quick: %H/Settings/Dawnrun/QuickLaunch: fine",
          "startup key 0: N\\0ame: the name holds a NUL byte, which cuts it short",
          "startup key 1: P: the parameter holds a NUL byte, which cuts it short",
          "startup key 2: Cut: the path holds a NUL byte, which cuts it short"}},
        {"beyond the menu",
         {},
         eleven,
         {"startup: %H/Settings/Dawnrun/Dawnrun: fine",
          "quick key 10: Q10: beyond key 9, never shown in the menu"}},
    };
    for (const CheckCase& c : cases) {
        // Takes the entries by value, so the constant table keeps its %H. Only paths are expanded;
        // a %H in a name or parameter would stay as it is.
        auto fill = [&](std::vector<LaunchEntry> entries) {
            for (LaunchEntry& e : entries)
                e.path = WithHome(e.path, home.path);
            return entries;
        };
        // Both lists are written for every case, empty ones too, so that nothing of the case
        // before remains.
        SaveList(ListKind::Startup, fill(c.startup));
        SaveList(ListKind::QuickLaunch, fill(c.quick));
        std::string expected;
        for (const std::string& line : c.lines)
            expected += WithHome(line, home.path) + "\n";
        CliResult result = Run({"check"});
        EXPECT_EQ(result.out, expected) << c.what;
        // Derives the expected status from the expected lines: 0 only if each ends in ": fine".
        // The size test comes first because the subtraction would wrap around for a line shorter
        // than six characters.
        bool allFine = std::all_of(c.lines.begin(), c.lines.end(), [](const std::string& line) {
            return line.size() > 6 && line.compare(line.size() - 6, 6, ": fine") == 0;
        });
        EXPECT_EQ(result.status, allFine ? 0 : 1) << c.what;
    }
}

TEST_F(CliRun, CheckReportsDamagedFilesAndSpeaksJson) {
    // The damaged file is written directly, not through SaveList, so its folder has to be made
    // first.
    std::filesystem::create_directories(home.Folder());
    WriteFile(home.Quick(), "garbage");
    SaveList(ListKind::Startup, {{"Delay", "", "x"}});
    CliResult result = Run({"check", "--json"});
    EXPECT_EQ(result.status, 1);
    // Only the beginning is compared, up to the path of the damaged file. Its key is empty because
    // the problem concerns the whole file, not one entry.
    EXPECT_EQ(
        result.out.rfind("[\n  {\"list\": \"startup\", \"key\": \"0\", \"problem\": "
                         "\"pause entry with parameter \\\"x\\\" pauses nothing\"},\n"
                         "  {\"list\": \"quick\", \"key\": \"\", \"problem\": \"damaged file " +
                             home.Quick(),
                         0),
        0u)
        << result.out;
    // check reports the damage and leaves the file's bytes as they were.
    EXPECT_EQ(ReadFile(home.Quick()), "garbage");
}

TEST_F(CliRun, AListOthersCanChangeIsNotRunAndCheckSaysWhy) {
    struct Case {
        const char* what;
        // Called after both lists have been saved, since it changes the owner or mode of what is
        // then on disk.
        std::function<void()> spoil;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"list writable by others", [&] { chmod(home.Quick().c_str(), 0666); },
         "can be written by other users"},
        {"folder writable by the group", [&] { chmod(home.Folder().c_str(), 0770); },
         "can be written by other users"},
        {"list of another user", [&] { chown(home.Quick().c_str(), 4242, 4242); },
         "owned by another user"},
    };
    for (const Case& c : cases) {
        SaveList(ListKind::QuickLaunch, {Logger("Q")});
        SaveList(ListKind::Startup, {Logger("S")});
        // The folder case leaves mode 0770 behind; without this the next case would meet two
        // causes at once.
        chmod(home.Folder().c_str(), 0700);
        if (geteuid() != 0 && std::string(c.what) == "list of another user")
            continue; // only root can give a file away
        c.spoil();
        // The folder case is tried with run on the start-up list. The other two spoil only the
        // quick-launch file, so they need launch to meet the refusal.
        std::string list =
            std::string(c.what).find("folder") != std::string::npos ? "run" : "launch";
        CliResult result = Run(list == "run" ? std::vector<std::string>{"run"}
                                             : std::vector<std::string>{"launch", "0"});
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.what << ": " << result.err;
        CliResult check = Run({"check"});
        EXPECT_NE(check.out.find(std::string("never run: ")), std::string::npos) << check.out;
        // The log is shared by all cases and never removed, so a program started in any of them
        // would be seen here, unless it had yet to write.
        EXPECT_FALSE(std::filesystem::exists(log)) << c.what << ": something ran";
        // Gives the file back to the current user and closes its mode again, so that the next case
        // starts from a list that only its own spoil changes.
        chown(home.Quick().c_str(), geteuid(), getegid());
        chmod(home.Quick().c_str(), 0600);
    }
}

} // namespace
