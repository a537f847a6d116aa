// A user at the limit of processes (RLIMIT_NPROC counts threads): the Dock, at whichever
// thread it meets the limit, says so and ends with status 1; it never dies on an uncaught
// exception or a library's abort, and with enough room it comes up.
//
// The limit (prlimit) must count the Dock's threads alone. Root ignores RLIMIT_NPROC, so as
// root the Dock runs as a user id of its own (setpriv) that runs nothing else. Any other
// user's count holds all of that user's processes, so the Dock runs as that user in a user
// namespace of its own (unshare), where the count starts again from nothing.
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

// The command that runs the Dock alone under its own count of processes, as root or as
// anyone else. Empty (with the reason in `why`) where this machine offers no such way.
std::vector<std::string> RunAloneCommand(const std::string& folder, std::string* why) {
    if (!HaveTool("/usr/bin/prlimit") || !HaveTool("/usr/bin/setpriv") ||
        !HaveTool("/usr/bin/unshare")) {
        *why = "prlimit, setpriv or unshare (util-linux) is missing";
        return {};
    }
    if (getuid() == 0) {
        // An id of its own per test process, so that parallel runs do not share one count.
        const std::string user = std::to_string(40000 + getpid() % 20000);
        if (chown(folder.c_str(), uid_t(std::stoi(user)), gid_t(std::stoi(user))) != 0) {
            *why = "cannot hand the scratch folder to a user of its own";
            return {};
        }
        return {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"};
    }
    std::vector<std::string> command = {"/usr/bin/unshare", "--user",
                                        "--map-user=" + std::to_string(getuid()),
                                        "--map-group=" + std::to_string(getgid())};
    std::vector<std::string> probe = command;
    probe.push_back("/bin/true");
    Finished tried = RunToEnd(probe);
    if (!tried.ended || tried.signaled || tried.status != 0) {
        *why = "needs root, or a user namespace (none to be had here: " + tried.err + ")";
        return {};
    }
    return command;
}

TEST(ThreadLimit, TheDockSaysSoAndEndsWhereverItMeetsTheLimit) {
    if (!HavePlugin())
        GTEST_SKIP() << "Dawnrun.so is not built";
    ScratchFolder folder;
    std::string why;
    const std::vector<std::string> alone = RunAloneCommand(folder.Path(), &why);
    if (alone.empty())
        GTEST_SKIP() << why;
    const std::vector<std::string> environment = {"HOME=" + folder.Path(),
                                                  "XDG_RUNTIME_DIR=" + folder.Path(), "DISPLAY"};
    bool cameUp = false;
    for (int limit = 1; limit <= MOST_THREADS_TRIED && !cameUp; ++limit) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " threads");
        // The limit is set last, already as the Dock's user and inside its namespace where
        // there is one, so that it binds the count that starts there.
        std::vector<std::string> argv = alone;
        argv.insert(argv.end(),
                    {"/usr/bin/prlimit", "--nproc=" + std::to_string(limit), DAWNRUN_DOCK_BINARY,
                     "--headless", "--plugin", DAWNRUN_PLUGIN_FILE});
        WatchedProgram dock(argv, environment, folder.Path() + "/dock.err");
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
