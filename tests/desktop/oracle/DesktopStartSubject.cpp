// Dawnrun's side of the desktop-entry start tests: starts the application of one desktop ID
// as a run starts it and waits for the program. Each start is a process of its own, as each
// of the oracle's is: GIO reads the test's desktop folders afresh.
//   desktop_start_subject DESKTOP_ID
// Exits 0 once the program has ended; 2 when it was not started, after writing
// "(refused: REASON)" or "(not started)" to the file $DAWNRUN_ORACLE_RECORD names.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "desktop/DesktopStart.h"

namespace {

constexpr int NOT_STARTED = 2;
constexpr auto PROGRAM_DEADLINE = std::chrono::seconds(60);

int Refuse(const std::string& what) {
    if (const char* record = std::getenv("DAWNRUN_ORACLE_RECORD"))
        std::ofstream(record) << what;
    return NOT_STARTED;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DESKTOP_ID\n", argv[0]);
        return NOT_STARTED;
    }
    DesktopStartPlan plan = PlanApplicationStart(argv[1]);
    if (plan.outcome != DesktopStartPlan::Outcome::Start)
        return Refuse("(refused: " + plan.problem + ")");
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    pid_t pid = StartLaunchRequest(plan.request, [&](pid_t, const ChildExit&) {
        std::lock_guard guard(lock);
        done = true;
        ended.notify_all();
    });
    if (pid < 0)
        return Refuse("(not started)");
    std::unique_lock guard(lock);
    return ended.wait_for(guard, PROGRAM_DEADLINE, [&] { return done; }) ? 0 : NOT_STARTED;
}
