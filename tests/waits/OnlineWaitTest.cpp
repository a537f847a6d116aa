// Online waits in a network namespace of the test's own, where there is no route until an
// entry's program adds one. Its own main enters the namespace while it is the only thread.
#include <sched.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "WaitHarness.h"
#include "launch/TestSupport.h"

namespace {

using Log = std::vector<std::string>;

bool inOwnNetwork = false;

class OnlineWaits : public testing::Test {
protected:
    void SetUp() override {
        if (!inOwnNetwork)
            GTEST_SKIP() << "no user and network namespace to be had here";
    }
    TempHome home;
};

// One test: the namespace's routes are not undone between tests.
TEST_F(OnlineWaits, TimesOutWithoutARouteAndIsMetWhenOneIsAdded) {
    WaitWalk walk;
    walk.Run({
        WaitWalk::Entry("Mail", "/bin/true", "", {"--wait", "online", "--timeout", "1"}),
        // The program brings the route after a while.
        WaitWalk::Entry("Network", "/bin/sh",
                        "-c 'sleep 0.2; ip link set lo up && ip route add default dev lo'",
                        {"--wait", "online", "--timeout", "600"}),
        WaitWalk::Entry("Browser", "/bin/true", "", {"--wait", "online", "--timeout", "600"}),
    });
    EXPECT_EQ(walk.log, (Log{"start Mail", "timed out Mail", "start Network", "met Network",
                             "start Browser", "met Browser"}));
}

} // namespace

namespace {

// Root in a user namespace of our own (as `unshare -r` maps it) is enough to change the
// routes of a network namespace of our own; none of the machine's routes are seen or
// touched. The mapping makes the programs we start root there too.
bool EnterOwnNetwork() {
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    return getuid() == 0;
}

} // namespace

int main(int argc, char** argv) {
    inOwnNetwork = EnterOwnNetwork();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
