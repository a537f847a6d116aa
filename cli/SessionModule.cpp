#include "cli/SessionModule.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>

#include "cli/CommandLineArgs.h"
#include "cli/ModuleLoading.h"
#include "core/Log.h"
#include "core/Translation.h"
#include "launch/ChildReaper.h"
#include "launch/ScopeMove.h"
#include "launch/waits/BusWait.h"

namespace {

const SessionFunctions& Load() {
    ModuleEntry loaded = LoadModuleEntry(DAWNRUN_SESSION_MODULE_FROM_BIN, SESSION_MODULE_ENTRY);
    if (!loaded.loaderError.empty())
        throw CliError(EXIT_REFUSED, os::TrFormat("cannot reach the session's services: %s",
                                                  loaded.loaderError.c_str()));
    if (!loaded.entry)
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("cannot reach the session's services: %s has no entry point %s",
                                    loaded.path.c_str(), SESSION_MODULE_ENTRY));
    return *reinterpret_cast<decltype(&dawnrun_session_functions)>(loaded.entry)();
}

// What a bus wait is when the module cannot be had: one that never holds, so the entry
// waits until its timeout, as it does where there is no session bus.
class UnreachableBus : public ReadinessCondition {
public:
    int GetFd() const override { return -1; }
    bool Holds() override { return false; }
};

} // namespace

// Set once the module is loaded; a process that started no program has no moves to wait for.
static std::atomic<bool> sessionModuleLoaded{false};

const SessionFunctions& SessionModule() {
    static const SessionFunctions& functions = Load();
    sessionModuleLoaded = true;
    return functions;
}

void MoveIntoScope(pid_t pid, const std::string& applicationId, const std::string& entryName) {
    try {
        SessionModule().moveIntoScope(pid, applicationId, entryName);
    } catch (const CliError& error) {
        // The program runs where it was started, as where no user manager is there.
        static std::once_flag said;
        std::call_once(said,
                       [&] { os::Log(os::LogLevel::Warning, "dawnrun", "%s", error.what()); });
    }
}

bool WaitForScopeMoves(os::bigtime_t timeout) {
    // The start paths hand their moves to the reaper's thread: what it still holds goes
    // first (its tasks run in order).
    auto handedOver = std::make_shared<std::promise<void>>();
    std::future<void> done = handedOver->get_future();
    ChildReaper::Get().RunOnThread([handedOver] { handedOver->set_value(); });
    if (done.wait_for(std::chrono::microseconds(timeout)) != std::future_status::ready)
        return false;
    return !sessionModuleLoaded || SessionModule().waitForScopeMoves(timeout);
}

ActivationAnswer ActivateApplication(const ApplicationBusAddress& address,
                                     const LaunchRequest& request) {
    try {
        return SessionModule().activateApplication(address, request);
    } catch (const CliError& error) {
        return {error.what()}; // the Exec line starts instead, and the record says why
    }
}

std::unique_ptr<ReadinessCondition> MakeBusWait(const std::string& name) {
    try {
        return SessionModule().makeBusWait(name);
    } catch (const CliError& error) {
        os::Log(os::LogLevel::Warning, "dawnrun", "%s", error.what());
        return std::make_unique<UnreachableBus>();
    }
}
