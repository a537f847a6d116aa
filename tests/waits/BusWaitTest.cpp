// Bus waits against a private dbus-daemon: a name that an entry's program takes after a
// while, and one that nobody takes.
#include <gtest/gtest.h>

#include "PrivateServers.h"
#include "WaitHarness.h"
#include "cli/CliRunner.h"
#include "launch/TestSupport.h"

namespace {

using Log = std::vector<std::string>;

class BusWaits : public testing::Test {
protected:
    void SetUp() override {
        std::string address;
        daemon = StartSessionBus(address);
        if (daemon < 0 || address.empty())
            GTEST_SKIP() << "no dbus-daemon to run";
        if (const char* old = getenv("DBUS_SESSION_BUS_ADDRESS"))
            oldAddress = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    void TearDown() override {
        if (oldAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        EndServer(daemon);
    }

    TempHome home;
    // Stays -1 when nothing was started; EndServer skips it, where kill(-1) would signal every
    // process it may.
    pid_t daemon = -1;
    std::optional<std::string> oldAddress;
};

TEST_F(BusWaits, ANameTakenAfterTheStartIsMet) {
    WaitWalk walk;
    // At a scale of 0.05, 600 walk seconds are 30 real ones, so a name that is missed shows as
    // "timed out" in the log instead of a hang.
    walk.Run({
        WaitWalk::Entry("Tray", BUS_NAME_OWNER, "org.dawnrun.Test.Tray 200",
                        {"--wait", "bus", "org.dawnrun.Test.Tray", "--timeout", "600"}),
        // Owned already by the time this one starts: met without waiting.
        WaitWalk::Entry("Applet", "/bin/true", "",
                        {"--wait", "bus", "org.dawnrun.Test.Tray", "--timeout", "600"}),
    });
    EXPECT_EQ(walk.log, (Log{"start Tray", "met Tray", "start Applet", "met Applet"}));
}

// dawnrun loads libsystemd only for the commands that use it: its walk's bus wait comes from
// its session module, and is met as the plug-in's is.
TEST_F(BusWaits, DawnrunsRunMeetsItThroughItsSessionModule) {
    ASSERT_EQ(RunCli({"add", "startup", "Tray", BUS_NAME_OWNER, "org.dawnrun.Test.Cli 200",
                      "--wait", "bus", "org.dawnrun.Test.Cli", "--timeout", "20"},
                     &home)
                  .status,
              0);
    CliResult run = RunCli({"run"}, &home);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("[1/1] Tray: wait bus met after "), std::string::npos) << run.out;
}

TEST_F(BusWaits, ANameNobodyTakesTimesOut) {
    WaitWalk walk;
    walk.Run({
        // Another name is taken meanwhile; it is not the one waited for.
        WaitWalk::Entry("Other", BUS_NAME_OWNER, "org.dawnrun.Test.Other 0",
                        {"--wait", "bus", "org.dawnrun.Test.Nobody", "--timeout", "2"}),
        WaitWalk::Entry("Bad name", "/bin/true", "", {"--wait", "bus", "org.x'", "--timeout", "1"}),
    });
    // The apostrophe is not allowed in a bus name and would end a quoted value in a match rule.
    // Such a wait must still just run out, here after 50 ms.
    EXPECT_EQ(walk.log,
              (Log{"start Other", "timed out Other", "start Bad name", "timed out Bad name"}));
}

TEST_F(BusWaits, WithoutASessionBusTheWaitIsItsTimeout) {
    // Replaces the address from SetUp with a path in the fresh home where nothing listens, though
    // the daemon still runs.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path + "/no-bus").c_str(), 1);
    WaitWalk walk;
    walk.Run({WaitWalk::Entry("Tray", "/bin/true", "",
                              {"--wait", "bus", "org.dawnrun.Test.Tray", "--timeout", "1"})});
    EXPECT_EQ(walk.log, (Log{"start Tray", "timed out Tray"}));
}

} // namespace
