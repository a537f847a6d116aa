/*
 * Keeps one planner behind a lock and asks a copy of it for each plan.
 */
#include "launch/DesktopLauncher.h"

#include <memory>
#include <mutex>

#include "core/Translation.h"

namespace {

std::mutex plannerLock;
DesktopStartPlanner& InstalledPlanner() {
    static DesktopStartPlanner planner;
    return planner;
}

} // namespace

void SetDesktopStartPlanner(DesktopStartPlanner planner) {
    std::lock_guard guard(plannerLock);
    InstalledPlanner() = std::move(planner);
}

DesktopStartPlan PlanDesktopStart(const std::string& desktopId) {
    DesktopStartPlanner planner;
    {
        // Only the copy is made under the lock, so a slow planner holds up no other thread and may
        // itself call SetDesktopStartPlanner.
        std::lock_guard guard(plannerLock);
        planner = InstalledPlanner();
    }
    if (!planner) {
        DesktopStartPlan plan;
        plan.problem = os::Tr("desktop entries cannot be read here");
        return plan;
    }
    return planner(desktopId);
}
