// DBusActivatable applications are activated on the session bus, with the start's token and
// startup id in the platform data, and started by their Exec line when that cannot be done.
// Against a private dbus-daemon that starts the tests' own application by activation.
#include "launch/ApplicationActivation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/CliRunner.h"
#include "desktop/DesktopWorld.h"
#include "launch/ListFile.h"
#include "launch/RecordWatch.h"
#include "launch/StartRecord.h"
#include "waits/PrivateServers.h"

namespace {

constexpr const char* APP_NAME = "org.example.Activated";
constexpr const char* APP_PATH = "/org/example/Activated";

class Activation : public testing::Test {
protected:
    void SetUp() override {
        // The bus reads its services from the test's data folder, so before it starts.
        std::filesystem::create_directories(world.DataHome() + "/dbus-1/services");
        WriteFile(world.DataHome() + "/dbus-1/services/" + APP_NAME + ".service",
                  std::string("[D-BUS Service]\nName=") + APP_NAME + "\nExec=" + ACTIVATABLE_APP +
                      " " + APP_NAME + " " + APP_PATH + " " + activated + "\n");
        std::string address;
        daemon = StartSessionBus(address);
        if (daemon < 0 || address.empty())
            GTEST_SKIP() << "no dbus-daemon to run";
        world.environment.Set("DBUS_SESSION_BUS_ADDRESS", address);
    }
    void TearDown() override { EndServer(daemon); }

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
    EXPECT_EQ(ActivateApplication({APP_NAME, APP_PATH}, request), "");
    EXPECT_EQ(ReadFile(activated),
              "activated\nactivation-token=token-1\ndesktop-startup-id=sid-1\n");

    std::string problem = ActivateApplication({"org.example.Nobody", "/org/example/Nobody"}, {});
    EXPECT_NE(problem.find("ServiceUnknown"), std::string::npos) << problem;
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
    EXPECT_EQ(LastStart().pid, 0);

    launched = RunCli({"launch", "1"}, &world.home);
    EXPECT_EQ(launched.status, 0) << launched.err;
    EXPECT_EQ(LastStart().kind, RecordEventKind::Start);
    EXPECT_GT(LastStart().pid, 0);
    EXPECT_NE(LastStart().text.str().find("/bin/true --nobody (org.example.Nobody not activated"),
              std::string::npos)
        << LastStart().text.str();
}

} // namespace
