// DBusActivatable applications are activated on the session bus, with the start's token and
// startup id in the platform data, and started by their Exec line when that cannot be done.
// Against a private dbus-daemon that starts the tests' own application by activation.
#include "launch/ApplicationActivation.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "cli/CliRunner.h"
#include "desktop/DesktopWorld.h"
#include "launch/ActivationThreads.h"
#include "launch/DesktopLauncher.h"
#include "launch/ListFile.h"
#include "launch/RecordWatch.h"
#include "launch/RecordWriter.h"
#include "launch/RecordedStartupRun.h"
#include "launch/RunRecorder.h"
#include "launch/StartRecord.h"
#include "waits/PrivateServers.h"

namespace {

constexpr const char* APP_NAME = "org.example.Activated";
constexpr const char* APP_PATH = "/org/example/Activated";

class Activation : public testing::Test {
protected:
    void SetUp() override { StartBus(""); }
    // `hold`: the FIFO the application reads its answer from, "" to answer at once.
    void StartBus(const std::string& hold) {
        // The bus reads its services from the test's data folder, so before it starts.
        std::filesystem::create_directories(world.DataHome() + "/dbus-1/services");
        WriteFile(world.DataHome() + "/dbus-1/services/" + APP_NAME + ".service",
                  std::string("[D-BUS Service]\nName=") + APP_NAME + "\nExec=" + ACTIVATABLE_APP +
                      " " + APP_NAME + " " + APP_PATH + " " + activated +
                      (hold.empty() ? "" : " " + hold) + "\n");
        std::string address;
        daemon = StartSessionBus(address);
        if (daemon < 0 || address.empty())
            GTEST_SKIP() << "no dbus-daemon to run";
        world.environment.Set("DBUS_SESSION_BUS_ADDRESS", address);
    }
    void TearDown() override { EndServer(daemon); }

    // The pid the activated application wrote as it started.
    pid_t AppPid() const { return pid_t(std::atoi(ReadFile(activated + ".pid").c_str())); }

    DesktopWorld world;
    std::string activated = world.home.path + "/activated";
    pid_t daemon = -1;
};

TEST(ActivationAddress, TheDesktopIdGivesTheBusNameAndObjectPath) {
    struct Case {
        const char* id;
        std::optional<ApplicationBusAddress> address;
    } cases[] = {
        {"org.gnome.Calculator.desktop",
         ApplicationBusAddress{"org.gnome.Calculator", "/org/gnome/Calculator"}},
        {"org.example.my-app.desktop",
         ApplicationBusAddress{"org.example.my-app", "/org/example/my_app"}},
        {"ca.desrt.dconf-editor.desktop",
         ApplicationBusAddress{"ca.desrt.dconf-editor", "/ca/desrt/dconf_editor"}},
        {"htop.desktop", std::nullopt},           // one element: no bus name
        {"org.example.2d.desktop", std::nullopt}, // an element starting with a digit
        {"org.example.App", std::nullopt},        // no desktop ID
    };
    for (const Case& c : cases)
        EXPECT_EQ(BusAddressOf(c.id), c.address) << c.id;
}

TEST(ActivationAddress, PlatformDataCarriesTheTokenAndStartupIdTheChildWouldGet) {
    LaunchRequest request;
    request.setEnvironment = {"GIO_LAUNCHED_DESKTOP_FILE=/x.desktop", "DESKTOP_STARTUP_ID=sid_1",
                              "XDG_ACTIVATION_TOKEN=token-2"};
    using Data = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(PlatformDataFor(request),
              (Data{{"activation-token", "token-2"}, {"desktop-startup-id", "sid_1"}}));
    EXPECT_EQ(PlatformDataFor(LaunchRequest{}), Data{});
}

TEST_F(Activation, TheBusStartsTheApplicationAndItGetsThePlatformData) {
    LaunchRequest request;
    request.setEnvironment = {"XDG_ACTIVATION_TOKEN=token-1", "DESKTOP_STARTUP_ID=sid-1"};
    ActivationAnswer answer = ActivateApplication({APP_NAME, APP_PATH}, request);
    EXPECT_EQ(answer.problem, "");
    EXPECT_EQ(answer.owner, AppPid()) << "the owner of the name is the application";
    EXPECT_EQ(ReadFile(activated),
              "activated\nactivation-token=token-1\ndesktop-startup-id=sid-1\n");

    answer = ActivateApplication({"org.example.Nobody", "/org/example/Nobody"}, {});
    EXPECT_NE(answer.problem.find("ServiceUnknown"), std::string::npos) << answer.problem;
    EXPECT_EQ(answer.owner, 0);
}

TEST_F(Activation, AQuickLaunchActivatesOrFallsBackToTheExecLine) {
    const std::string fallback = world.home.path + "/fell-back";
    WriteFile(world.home.path + "/fallback", "#!/bin/sh\n: > '" + fallback + "'\n", 0755);
    world.WriteApplication(std::string(APP_NAME) + ".desktop",
                           "Name=Activated\nDBusActivatable=true\nExec=" + world.home.path +
                               "/fallback\n");
    world.WriteApplication("org.example.Nobody.desktop",
                           "Name=Nobody\nDBusActivatable=true\nExec=/bin/true --nobody\n");
    ASSERT_EQ(RunCli({"add", "quick", "--desktop", APP_NAME}, &world.home).status, 0);
    ASSERT_EQ(RunCli({"add", "quick", "--desktop", "org.example.Nobody"}, &world.home).status, 0);

    CliResult launched = RunCli({"launch", "0"}, &world.home);
    EXPECT_EQ(launched.status, 0) << launched.err;
    EXPECT_EQ(launched.out, "activated Activated on the session bus\n");
    EXPECT_EQ(ReadFile(activated), "activated\n");
    EXPECT_FALSE(std::filesystem::exists(fallback));
    EXPECT_EQ(LastStart().text, std::string("activated ") + APP_NAME + " on the session bus");
    EXPECT_EQ(LastStart().pid, AppPid());

    launched = RunCli({"launch", "1"}, &world.home);
    EXPECT_EQ(launched.status, 0) << launched.err;
    EXPECT_EQ(LastStart().kind, RecordEventKind::Start);
    EXPECT_GT(LastStart().pid, 0);
    EXPECT_NE(LastStart().text.str().find("/bin/true --nobody (org.example.Nobody not activated"),
              std::string::npos)
        << LastStart().text.str();
}

// The Dock's starts: the view's thread (or the start-up walk) hands the activation over and
// goes on; the answer reaches the record after the start it answers.
class ActivationOnItsOwnThread : public Activation {
protected:
    void SetUp() override {
        ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
        StartBus(hold);
        SetActivationWait(ActivationWait::OnItsOwnThread);
        // The plan GIO would make for an activatable entry whose Exec line is the fallback
        // script, made here: GIO keeps what it read of the first test's folders.
        const std::string script = world.home.path + "/fallback";
        SetDesktopStartPlanner([script](const std::string& desktopId) {
            DesktopStartPlan plan;
            plan.outcome = DesktopStartPlan::Outcome::Start;
            plan.activation = BusAddressOf(desktopId);
            plan.request.argv = {script};
            return plan;
        });
        MakePrivateFolders(*StateFolder());
        WriteFile(script, "#!/bin/sh\n: > '" + fallback + "'\n", 0755);
    }
    void TearDown() override {
        SetActivationWait(ActivationWait::OnTheStarter);
        SetDesktopStartPlanner({});
        Activation::TearDown();
    }
    // Tells the held application how to answer; waits for it to have been activated first,
    // as opening the FIFO does.
    void Answer(const std::string& line) const {
        int fd = open(hold.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string text = line + "\n";
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
    }
    static LaunchEntry Entry() {
        LaunchEntry entry{"Activated", "/bin/false", ""};
        entry.options.desktopId = std::string(APP_NAME) + ".desktop";
        return entry;
    }
    // The starts and failures the record holds for the quick launch's one entry.
    static std::vector<RecordEvent> Starts() {
        std::vector<RecordEvent> starts;
        for (const RecordEvent& event : ReadRecord()) {
            if (event.kind == RecordEventKind::Start || event.kind == RecordEventKind::NotStarted)
                starts.push_back(event);
        }
        return starts;
    }
    static bool HasTwoStarts(const std::vector<RecordEvent>&) { return Starts().size() == 2; }

    std::string hold = world.home.path + "/hold";
    std::string fallback = world.home.path + "/fell-back";
};

TEST_F(ActivationOnItsOwnThread, ASlowApplicationDoesNotHoldTheStarterAndItsPidIsRecorded) {
    // The application answers only when told to, after the start has returned: a start that
    // waited for it would wait until the activation's deadline and fall back. The click's
    // launch feedback goes with the activation all the same.
    EXPECT_EQ(StartQuickLaunch("0", Entry(), "dock", {},
                               {"XDG_ACTIVATION_TOKEN=token-3", "DESKTOP_STARTUP_ID=sid-3"}),
              0);
    std::vector<RecordEvent> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(starts[0].text, std::string("activating ") + APP_NAME + " on the session bus");
    EXPECT_EQ(starts[0].pid, 0);

    Answer("answer");
    ASSERT_TRUE(WaitForRecord(*StateFolder(), HasTwoStarts));
    starts = Starts();
    EXPECT_EQ(starts[1].kind, RecordEventKind::Start);
    EXPECT_EQ(starts[1].text, std::string("activated ") + APP_NAME + " on the session bus");
    EXPECT_EQ(starts[1].pid, AppPid());
    EXPECT_EQ(starts[1].run, starts[0].run);
    EXPECT_FALSE(std::filesystem::exists(fallback));
    EXPECT_EQ(ReadFile(activated),
              "activated\nactivation-token=token-3\ndesktop-startup-id=sid-3\n");
    // `dawnrun status` reads the later start: the application's pid, as activated.
    CliResult status = RunCli({"status", "--all", "--json"}, &world.home);
    EXPECT_NE(status.out.find("\"command\": \"activated " + std::string(APP_NAME) +
                              " on the session bus\", \"pid\": \"" + std::to_string(AppPid()) +
                              "\""),
              std::string::npos)
        << status.out;
}

TEST_F(ActivationOnItsOwnThread, AnEndingProcessCanWaitForTheAnswersOnTheirWay) {
    EXPECT_EQ(StartQuickLaunch("0", Entry(), "dock"), 0);
    ASSERT_EQ(LastStart().text, std::string("activating ") + APP_NAME + " on the session bus");
    // Held by the application: not answered, however long one waited.
    EXPECT_FALSE(ActivationThreads::Get().WaitUntilAllEnded(0));
    Answer("answer");
    EXPECT_TRUE(ActivationThreads::Get().WaitUntilAllEnded(ACTIVATION_DEADLINE_MICROSECONDS));
    FlushRecord();
    EXPECT_EQ(Starts().size(), 2u) << "the answer is in the record once the wait is over";
}

TEST_F(ActivationOnItsOwnThread, ARefusedActivationFallsBackToTheExecLineWithTheReason) {
    EXPECT_EQ(StartQuickLaunch("0", Entry(), "dock"), 0);
    ASSERT_EQ(LastStart().text, std::string("activating ") + APP_NAME + " on the session bus");
    Answer("not today");
    ASSERT_TRUE(WaitForRecord(*StateFolder(), HasTwoStarts));
    std::vector<RecordEvent> starts = Starts();
    EXPECT_EQ(starts[1].kind, RecordEventKind::Start);
    EXPECT_GT(starts[1].pid, 0);
    EXPECT_NE(starts[1].text.str().find(world.home.path + "/fallback (" + APP_NAME +
                                        " not activated: org.example.Error.Refused: not today)"),
              std::string::npos)
        << starts[1].text.str();
    // The run's events stay in their order; the answer's start follows them, and the
    // fallback's end follows its start.
    ASSERT_TRUE(WaitForRecord(*StateFolder(), [](const std::vector<RecordEvent>& record) {
        return CountEvents(record, RecordEventKind::Exited) == 1;
    }));
    std::vector<RecordEventKind> kinds;
    for (const RecordEvent& event : ReadRecord())
        kinds.push_back(event.kind);
    EXPECT_EQ(kinds, (std::vector<RecordEventKind>{
                         RecordEventKind::Run, RecordEventKind::Start, RecordEventKind::RunEnded,
                         RecordEventKind::Start, RecordEventKind::Exited}));
    EXPECT_TRUE(std::filesystem::exists(fallback));
}

TEST_F(ActivationOnItsOwnThread, TheStartupWalkWaitsForTheAnswerAndGoesOnWithItsProgram) {
    // The walk's thread waits anyway: its start returns the program the answer started, for
    // the entry's wait to follow, and the record holds that start alone.
    std::vector<RunStep> steps = PlanStartupRun({Entry()});
    RecordedStartupRun run("dock", false, steps);
    std::thread refusing([this] { Answer("not today"); });
    pid_t pid = run.Start(steps[0], {});
    refusing.join();
    run.Ended(true);
    EXPECT_GT(pid, 0) << "the Exec line's program, started in the activation's place";
    std::vector<RecordEvent> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].pid, pid);
    EXPECT_NE(starts[0].text.str().find("not activated: org.example.Error.Refused: not today"),
              std::string::npos)
        << starts[0].text.str();
    // The process-wide choice is the Dock's again for the next click.
    EXPECT_EQ(GetActivationWait(), ActivationWait::OnItsOwnThread);
}

} // namespace
