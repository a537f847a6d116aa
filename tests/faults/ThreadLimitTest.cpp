// A user at the limit of processes (RLIMIT_NPROC counts threads): the Dock, at whichever
// thread it meets the limit, says so and ends with status 1; it never dies on an uncaught
// exception or a library's abort, and with enough room it comes up.
//
// Root ignores RLIMIT_NPROC, so the Dock runs as a user id of its own (setpriv) with the
// limit set (prlimit); that id runs nothing else, so the limit counts the Dock's threads.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <signal.h>

#include "FaultSupport.h"

namespace faults {
namespace {

constexpr int MOST_THREADS_TRIED = 16;

bool HaveTool(const char* path) {
    return access(path, X_OK) == 0;
}

TEST(ThreadLimit, TheDockSaysSoAndEndsWhereverItMeetsTheLimit) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the Dock as a user of its own";
    if (!HaveTool("/usr/bin/prlimit") || !HaveTool("/usr/bin/setpriv"))
        GTEST_SKIP() << "prlimit or setpriv (util-linux) is missing";
    if (!HavePlugin())
        GTEST_SKIP() << "Dawnrun.so is not built";
    ScratchFolder folder;
    // An id of its own per test process, so that parallel runs do not share one count.
    const std::string user = std::to_string(40000 + getpid() % 20000);
    ASSERT_EQ(chown(folder.Path().c_str(), uid_t(std::stoi(user)), gid_t(std::stoi(user))), 0);
    const std::vector<std::string> environment = {"HOME=" + folder.Path(),
                                                  "XDG_RUNTIME_DIR=" + folder.Path(), "DISPLAY"};
    bool cameUp = false;
    for (int limit = 1; limit <= MOST_THREADS_TRIED && !cameUp; ++limit) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " threads");
        WatchedProgram dock({"/usr/bin/prlimit", "--nproc=" + std::to_string(limit),
                             "/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user,
                             "--clear-groups", DAWNRUN_DOCK_BINARY, "--headless", "--plugin",
                             DAWNRUN_PLUGIN_FILE},
                            environment, folder.Path() + "/dock.err");
        cameUp = dock.WaitForLine("dock: display:");
        if (cameUp)
            kill(dock.Pid(), SIGTERM);
        std::optional<Finished> end = dock.Wait();
        ASSERT_TRUE(end) << "the Dock neither came up nor ended";
        if (end->err.find("Permission denied") != std::string::npos)
            GTEST_SKIP() << "the build tree is not readable by another user: " << end->err;
        EXPECT_FALSE(end->signaled) << "signal " << end->status << "\n" << end->err;
        if (cameUp) {
            EXPECT_EQ(end->status, 0) << end->err;
        } else {
            EXPECT_EQ(end->status, 1) << end->err;
            EXPECT_NE(end->err.find("cannot start a thread"), std::string::npos) << end->err;
        }
    }
    EXPECT_TRUE(cameUp) << "the Dock did not come up with " << MOST_THREADS_TRIED << " threads";
}

} // namespace
} // namespace faults
