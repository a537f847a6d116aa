// The `dawnrun-dock` program from the outside: its help, plug-in files that are not plug-ins, and
// ending on SIGTERM in the middle of a start-up run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "dock/DockProcess.h"
#include "launch/RecordWatch.h"
#include "plugin/TestHome.h"
#include "waits/PrivateServers.h"

namespace {

using dockprocess::DockProcess;
using testhome::Home;
using testhome::ShellEntry;

// Runs the dock program as a child and judges it by its exit status, its output and the files that
// its startup entries leave. A test that needs a running Dock first writes the startup list, then
// starts the Dock headless and waits for a sign that the run has begun, and only then sends a
// signal. The later tests look into /proc for the Dock's children and into the record it keeps of
// started programs.
int CountLines(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}

TEST(DockProgram, HelpNamesTheOptionsAndThePluginFolder) {
    testhome::TempFolder out;
    DockProcess dock({"--help"}, out.path);
    ASSERT_EQ(dock.Wait(), 0);
    std::string help = dock.Out();
    for (const char* word :
         {"--display wayland|x11|headless", "--headless", "--plugin FILE", "--quiet",
          "--edge top|bottom", "--monitor NAME", DAWNRUN_BUILD_PLUGIN_DIR, "SIGTERM"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(DockProgram, BadArgumentsAreRefused) {
    testhome::TempFolder out;
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--edge", "left"}, std::vector<std::string>{"--plugin"},
          std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"--display", "mir"},
          std::vector<std::string>{"--display"}, std::vector<std::string>{"--monitor"},
          std::vector<std::string>{"--monitor", ""}}) {
        DockProcess dock(args, out.path);
        EXPECT_EQ(dock.Wait(), 2) << args[0];
        EXPECT_EQ(CountLines(dock.Err()), 1) << dock.Err();
    }
}

TEST(DockProgram, FilesThatAreNotPluginsAreReportedOnceAndEndTheDockWhenAlone) {
    testhome::TempFolder folder;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // Dock opens the file.
    std::ofstream(folder / "text.so") << "not an ELF file";
    const std::string notPlugin = folder / "text.so";
    const std::string missing = folder / "missing.so";
    for (const std::string& file : {notPlugin, missing}) {
        DockProcess dock({"--headless", "--plugin", file}, folder.path);
        ASSERT_EQ(dock.Wait(), 1) << file;
        std::string err = dock.Err();
        EXPECT_NE(err.find(file), std::string::npos) << err;
        // One line naming the file and why, one saying the Dock ends.
        EXPECT_EQ(CountLines(err), 2) << err;
    }
}

TEST(DockProgram, LoadsTheGoodPluginBesideABadOne) {
    testhome::TempFolder folder;
    std::ofstream(folder / "text.so") << "not an ELF file";
    testhome::ClearLists();
    testhome::WriteList(ListKind::Startup, {ShellEntry("Up", "touch " + Home() / "up")});
    // The bad file comes first, so the good one is reached only if the Dock carries on after a
    // failure.
    DockProcess dock(
        {"--headless", "--plugin", folder / "text.so", "--plugin", DAWNRUN_PLUGIN_FILE},
        folder.path);
    // The run has started, so the plug-in is in and the Dock is waiting for signals.
    ASSERT_TRUE(testhome::WaitForFile(Home() / "up")) << dock.Err();
    dock.Signal(SIGINT); // ends it as SIGTERM does
    ASSERT_EQ(dock.Wait(), 0) << dock.Err();
    EXPECT_NE(dock.Out().find("loaded Dawnrun"), std::string::npos) << dock.Out();
    EXPECT_NE(dock.Out().find("display: headless"), std::string::npos) << dock.Out();
    EXPECT_NE(dock.Err().find("text.so"), std::string::npos);
}

TEST(DockProgram, WithoutPluginArgumentsLoadsItsPluginFolder) {
    testhome::ClearLists();
    testhome::WriteList(ListKind::Startup, {ShellEntry("Up", "touch " + Home() / "up")});
    testhome::TempFolder out;
    DockProcess dock({"--headless"}, out.path);
    ASSERT_TRUE(testhome::WaitForFile(Home() / "up")) << dock.Err();
    dock.Signal(SIGTERM);
    ASSERT_EQ(dock.Wait(), 0) << dock.Err();
    // The full path shows that the plug-in was found in the Dock's own folder, as no argument
    // named it.
    EXPECT_NE(dock.Out().find("loaded Dawnrun from " DAWNRUN_PLUGIN_FILE), std::string::npos)
        << dock.Out();
}

TEST(DockProgram, AWaylandSessionWithNoCompositorAndNoXServerEndsTheDockSayingWhy) {
    // Nothing answers on this socket, and without DISPLAY there is no XWayland to turn to.
    setenv("WAYLAND_DISPLAY", "/nonexistent/dawnrun-test-socket", 1);
    // Both changes are made to the test process, whose environment DockProcess copies into the
    // child. They outlast this test; the tests below pass --headless and do not depend on them.
    unsetenv("DISPLAY");
    testhome::TempFolder out;
    DockProcess dock({"--plugin", DAWNRUN_PLUGIN_FILE}, out.path);
    ASSERT_EQ(dock.Wait(), 1) << dock.Err();
    EXPECT_EQ(CountLines(dock.Err()), 1) << dock.Err();
    EXPECT_NE(dock.Err().find("set DISPLAY"), std::string::npos) << dock.Err();
}

// The children of a process, from every one of its threads.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    // The kernel lists children per thread, under the thread that started them, so reading the
    // main thread alone would miss some.
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream in(task.path() / "children");
        pid_t child;
        while (in >> child)
            children.push_back(child);
    }
    return children;
}

// The program name stands in parentheses and may itself hold blanks or a ")", so the search is for
// the last one. In "12 (a) b) Z 1" the state is two characters after it: Z. A process that is gone
// gives '?'.
char StateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST(DockProgram, SigtermDuringAPauseEndsTheDockAndLeavesItsProgramsRunning) {
    testhome::ClearLists();
    const std::string pidFile = Home() / "sleeper.pid";
    // A file left by an earlier run would end the wait below at once and hand over an old process
    // id.
    std::filesystem::remove(pidFile);
    // Quick ends at once, Sleeper stays and the Delay of 600 holds the run in its pause. The id is
    // written to a .tmp file and moved into place, so the file is complete as soon as it appears.
    // exec keeps the shell's process id, so $$ is the id of the sleep.
    testhome::WriteList(ListKind::Startup,
                        {ShellEntry("Quick", "true"),
                         ShellEntry("Sleeper", "echo $$ > " + pidFile + ".tmp; mv " + pidFile +
                                                   ".tmp " + pidFile + "; exec sleep 60"),
                         {"Delay", "", "600"}});
    testhome::TempFolder out;
    DockProcess dock({"--headless", "--quiet", "--plugin", DAWNRUN_PLUGIN_FILE}, out.path);
    ASSERT_TRUE(testhome::WaitForFile(pidFile)) << dock.Err();
    pid_t sleeper = 0;
    std::ifstream(pidFile) >> sleeper;
    ASSERT_GT(sleeper, 0);

    // The first program has ended by now and has been reaped.
    for (pid_t child : ChildrenOf(dock.Pid()))
        EXPECT_NE(StateOf(child), 'Z') << "zombie child " << child;

    dock.Signal(SIGTERM);
    // Five seconds are far less than the pause, so the signal has to break into it rather than
    // wait for its end.
    std::optional<int> status = dock.Wait(std::chrono::seconds(5));
    EXPECT_EQ(status, 0) << dock.Err();
    // Signal 0 is not delivered; the call only tells whether the process exists.
    EXPECT_EQ(kill(sleeper, 0), 0) << "the started program was stopped with the Dock";
    EXPECT_TRUE(dock.Out().empty()) << "--quiet prints nothing: " << dock.Out();
    // Nothing else would stop the sleeper before its 60 seconds are over.
    kill(sleeper, SIGKILL);
}

TEST(DockProgram, TheRecordStaysWholeWhenTheDockIsKilledMidRun) {
    testhome::ClearLists();
    const std::string state = Home() / ".local/state/dawnrun";
    // Starts with no record, so the events and lines counted below are from this run alone. The
    // folder is made again before the Dock starts, so that there is one to watch.
    std::filesystem::remove_all(state);
    MakePrivateFolders(state);
    LaunchEntry daemon = ShellEntry("Daemon", "exec sleep 60");
    std::vector<std::string> words{"--wait", "exit", "--timeout", "600"};
    // The loop has no step of its own: ApplyOptionWords moves `at` past the words it has used.
    for (size_t at = 0; at < words.size();)
        ApplyOptionWords(daemon.options, words, at);
    testhome::WriteList(ListKind::Startup, {ShellEntry("Quick", "exit 4"), daemon});
    testhome::TempFolder out;
    DockProcess dock({"--headless", "--quiet", "--plugin", DAWNRUN_PLUGIN_FILE}, out.path);
    pid_t daemonPid = 0;
    // Waits for Daemon's start and for one exit, which is Quick's. By then the Dock is waiting for
    // Daemon to exit, and daemonPid is known for the clean-up.
    ASSERT_TRUE(WaitForRecord(state, [&](const std::vector<RecordEvent>& events) {
        for (const RecordEvent& event : events) {
            if (event.kind == RecordEventKind::Start && event.name == "Daemon")
                daemonPid = event.pid;
        }
        return daemonPid > 0 && CountEvents(events, RecordEventKind::Exited) == 1;
    })) << dock.Err();
    // In the middle of the wait for the daemon's exit.
    dock.Signal(SIGKILL);
    // The status does not matter here; the Dock just has to be gone before its record is read.
    dock.Wait(std::chrono::seconds(5));
    kill(daemonPid, SIGKILL);

    std::ifstream record(state + "/starts");
    int lines = 0;
    for (std::string line; std::getline(record, line);)
        ++lines;
    std::vector<RecordEvent> events = ReadRecord();
    // A line cut off in the middle would be counted by getline but give no event, so the two
    // numbers would differ.
    EXPECT_EQ(int(events.size()), lines) << "every line whole";
    // The run, Quick's start and exit, and Daemon's start make four. Stopping here also keeps
    // events[0] and back() from reading an empty list.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].kind, RecordEventKind::Run);
    EXPECT_EQ(events[0].text, "dock");
    // SIGKILL cannot be caught, so the Dock has no chance to add a closing event and Daemon's
    // start stays the last.
    EXPECT_EQ(events.back().kind, RecordEventKind::Start);
    EXPECT_EQ(events.back().name, "Daemon");
}

// The display goes away in the middle of a start-up run's pause: the Dock ends as it does
// when told to, and what its run records in its last moments (that it was stopped) is in the
// record afterwards, not lost with the process.
TEST(DockProgram, ALostDisplayEndsTheDockWithTheRunsEndInTheRecord) {
    if (access("/usr/bin/Xvfb", X_OK) != 0)
        GTEST_SKIP() << "Xvfb is missing";
    testhome::ClearLists();
    const std::string state = Home() / ".local/state/dawnrun";
    std::filesystem::remove_all(state);
    MakePrivateFolders(state);
    testhome::WriteList(ListKind::Startup, {ShellEntry("Quick", "true"), {"Delay", "", "600"}});
    std::string number;
    pid_t xvfb = StartAndReadLine(
        {"Xvfb", "-displayfd", "FD", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, "FD",
        number);
    ASSERT_GT(xvfb, 0);
    ASSERT_FALSE(number.empty()) << "Xvfb named no display";
    testhome::TempFolder out;
    DockProcess dock({"--quiet", "--plugin", DAWNRUN_PLUGIN_FILE}, out.path,
                     {"DISPLAY=:" + number, "WAYLAND_DISPLAY="});
    // The walk is in its pause once its first program has ended.
    EXPECT_TRUE(WaitForRecord(state, [](const std::vector<RecordEvent>& events) {
        return CountEvents(events, RecordEventKind::Exited) == 1;
    })) << dock.Err();

    EndServer(xvfb);
    std::optional<int> status = dock.Wait(std::chrono::seconds(20));
    EXPECT_EQ(status, 1) << dock.Err();
    EXPECT_NE(dock.Err().find("display went away"), std::string::npos) << dock.Err();
    std::vector<RecordEvent> events = ReadRecord();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, RecordEventKind::RunEnded) << FormatRecordLine(events.back());
    EXPECT_EQ(events.back().value, 0) << "recorded as stopped";
}

// Runs `argv` with the session bus at `address` and waits for it; its exit status.
int RunOnBus(const std::string& address, std::vector<std::string> argv) {
    std::vector<std::string> environment{"DBUS_SESSION_BUS_ADDRESS=" + address};
    for (char** entry = environ; *entry; ++entry) {
        if (std::string(*entry).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
            environment.push_back(*entry);
    }
    std::vector<char*> args, envp;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the Dock's standard output holds `text`, reading it again at each change of
// the folder it is written to, or until the deadline.
bool WaitForOutput(const DockProcess& dock, const std::string& folder, const std::string& text) {
    return WaitForFolderToHold(folder, [&] { return dock.Out().find(text) != std::string::npos; });
}

// A quick launch of a D-Bus activatable application whose start is slow (it answers only
// when the test lets it) does not hold up the Dock: the next quick launch starts meanwhile,
// and the answer, when it comes, is recorded with the application's pid. A Dock that waited
// on its view's thread would start the second program only once the activation had timed
// out, and record the Exec line in its place.
TEST(DockProgram, ASlowActivationDoesNotHoldUpTheNextQuickLaunch) {
    for (const char* tool : {"dbus-daemon", "busctl"}) {
        if (access(("/usr/bin/" + std::string(tool)).c_str(), X_OK) != 0)
            GTEST_SKIP() << tool << " is missing";
    }
    testhome::ClearLists();
    const std::string state = Home() / ".local/state/dawnrun";
    MakePrivateFolders(state);
    const std::string share = Home() / "share", record = Home() / "activated";
    const std::string hold = Home() / "hold", marker = Home() / "marker";
    const std::string name = "org.example.Activated";
    std::filesystem::create_directories(share + "/applications");
    std::filesystem::create_directories(share + "/dbus-1/services");
    std::ofstream(share + "/applications/" + name + ".desktop")
        << "[Desktop Entry]\nType=Application\nName=Activated\nDBusActivatable=true\n"
           "Exec=/bin/true\n";
    std::ofstream(share + "/dbus-1/services/" + name + ".service")
        << "[D-BUS Service]\nName=" << name << "\nExec=" << ACTIVATABLE_APP << " " << name
        << " /org/example/Activated " << record << " " << hold << "\n";
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    LaunchEntry activated{"Activated", "/bin/false", ""};
    activated.options.desktopId = name + ".desktop";
    testhome::WriteList(ListKind::QuickLaunch,
                        {activated, ShellEntry("Marker", "echo > " + marker + ".tmp; mv " + marker +
                                                             ".tmp " + marker)});
    std::string address;
    pid_t daemon =
        StartAndReadLine({"env", "XDG_DATA_DIRS=" + share, "XDG_DATA_HOME=" + share, "dbus-daemon",
                          "--session", "--nofork", "--nopidfile", "--print-address=FD"},
                         "FD", address);
    ASSERT_GT(daemon, 0);
    ASSERT_FALSE(address.empty()) << "the bus daemon gave no address";
    testhome::TempFolder out;
    DockProcess dock({"--headless", "--plugin", DAWNRUN_PLUGIN_FILE}, out.path,
                     {"DBUS_SESSION_BUS_ADDRESS=" + address, "XDG_DATA_DIRS=" + share,
                      "XDG_DATA_HOME=" + share});
    const std::string dockName = "org.dawnrun.Dock.headless";
    // Said once the Dock has its name and its plug-in's view takes commands.
    ASSERT_TRUE(WaitForOutput(dock, out.path, "dock: display: ")) << dock.Err();
    auto startQuick = [&](const char* key) {
        return RunOnBus(address,
                        {"busctl", "--address=" + address, "call", dockName, "/org/dawnrun/Dock",
                         "org.dawnrun.Dock", "StartQuickLaunch", "u", key});
    };

    ASSERT_EQ(startQuick("0"), 0) << dock.Err();
    // The application has been started by the bus and holds its answer.
    ASSERT_TRUE(testhome::WaitForFile(record)) << dock.Err();
    ASSERT_EQ(startQuick("1"), 0) << dock.Err();
    EXPECT_TRUE(testhome::WaitForFile(marker)) << "the second quick launch waited for the first";

    int fd = open(hold.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "answer\n", 7), 7);
    close(fd);
    pid_t owner = 0;
    std::ifstream(record + ".pid") >> owner;
    EXPECT_TRUE(WaitForRecord(state, [&](const std::vector<RecordEvent>& events) {
        for (const RecordEvent& event : events) {
            if (event.kind == RecordEventKind::Start && event.name == "Activated" &&
                event.text == "activated " + name + " on the session bus" && event.pid == owner)
                return true;
        }
        return false;
    })) << dock.Err();
    dock.Signal(SIGTERM);
    EXPECT_EQ(dock.Wait(std::chrono::seconds(20)), 0) << dock.Err();
    EndServer(daemon);
}

// A system default list that another user could have changed is not run for this user: the
// Dock passes it over for the next folder's, and its log says which file and why.
TEST(DockProgram, ASystemDefaultOthersCanWriteIsPassedOverAndNamedInTheLog) {
    testhome::ClearLists();
    testhome::TempFolder system;
    const std::string first = system / "first", second = system / "second";
    const std::string shipped = first + "/dawnrun/startup.tsv";
    for (const std::string& folder : {first, second})
        std::filesystem::create_directories(folder + "/dawnrun");
    std::ofstream(shipped) << "0\tShipped\t/bin/sh\t-c 'touch " << Home() / "shipped.ran"
                           << "'\n";
    chmod(shipped.c_str(), 0666);
    std::ofstream(second + "/dawnrun/startup.tsv")
        << "0\tNext\t/bin/sh\t-c 'touch " << Home() / "next.ran"
        << "'\n";
    testhome::TempFolder out;
    DockProcess dock({"--headless", "--quiet", "--plugin", DAWNRUN_PLUGIN_FILE}, out.path,
                     {"XDG_CONFIG_DIRS=" + first + ":" + second});
    ASSERT_TRUE(testhome::WaitForFile(Home() / "next.ran")) << dock.Err();
    EXPECT_FALSE(std::filesystem::exists(Home() / "shipped.ran"));
    EXPECT_NE(dock.Err().find("Dawnrun: not reading the system default " + shipped + ": " +
                              shipped + " can be written by other users\n"),
              std::string::npos)
        << dock.Err();
    dock.Signal(SIGTERM);
    EXPECT_EQ(dock.Wait(std::chrono::seconds(5)), 0) << dock.Err();
}

} // namespace
