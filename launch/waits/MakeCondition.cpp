// The one place that turns an entry's wait option into its condition.
#include <mutex>

#include "launch/StartupRun.h"
#include "launch/waits/BusWait.h"
#include "launch/waits/ExitWait.h"
#include "launch/waits/OnlineWait.h"
#include "launch/waits/PathWait.h"

namespace {

struct WatcherSlot {
    std::mutex lock;
    std::shared_ptr<WindowWatcher> watcher; // guarded by lock
};

WatcherSlot& Slot() {
    static WatcherSlot* slot = new WatcherSlot; // outlives every walk, like the pacer state
    return *slot;
}

// A window wait with no watcher (no display, or `dawnrun run`): nothing to wait on, so the
// wait lasts until its timeout.
class NoWindowWait : public ReadinessCondition {
public:
    int GetFd() const override { return -1; }
    bool Holds() override { return false; }
};

} // namespace

void SetWindowWatcher(std::shared_ptr<WindowWatcher> watcher) {
    std::lock_guard guard(Slot().lock);
    Slot().watcher = std::move(watcher);
}

std::shared_ptr<WindowWatcher> GetWindowWatcher() {
    std::lock_guard guard(Slot().lock);
    return Slot().watcher;
}

std::unique_ptr<ReadinessCondition> MakeReadinessCondition(const RunStep& step) {
    const EntryOptions& options = step.entry.options;
    switch (options.wait) {
    case WaitKind::None:
        return nullptr;
    case WaitKind::Path:
        return std::make_unique<PathWait>(options.waitTarget.str());
    case WaitKind::Exit:
        return std::make_unique<ExitWait>();
    case WaitKind::Bus:
        return MakeBusWait(options.waitTarget.str());
    case WaitKind::Online:
        return std::make_unique<OnlineWait>();
    case WaitKind::Window:
        if (std::shared_ptr<WindowWatcher> watcher = GetWindowWatcher())
            return watcher->WatchForWindow(step);
        return std::make_unique<NoWindowWait>();
    }
    return nullptr;
}
