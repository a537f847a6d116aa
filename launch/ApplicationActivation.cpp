/*
 * Derives the bus name and object path of an activation from a desktop ID, copies start-up tokens
 * from a request's environment into platform data, and holds the choice of where a start waits.
 * That choice has two layers: a process-wide atomic, and a thread-local override that wins while
 * it is set.
 */
#include "launch/ApplicationActivation.h"

#include <atomic>

#include "launch/EntryOptions.h"

namespace {

constexpr const char* DESKTOP_SUFFIX = ".desktop";

struct PlatformKey {
    const char* variable; // in the request's environment
    const char* key;      // in the platform data
};
constexpr PlatformKey PLATFORM_KEYS[] = {
    {"XDG_ACTIVATION_TOKEN", "activation-token"},
    {"DESKTOP_STARTUP_ID", "desktop-startup-id"},
};

std::atomic<ActivationWait> activationWait{ActivationWait::OnTheStarter};
thread_local std::optional<ActivationWait> threadsActivationWait;

} // namespace

void SetActivationWait(ActivationWait wait) {
    activationWait.store(wait);
}

ActivationWait GetActivationWait() {
    return threadsActivationWait.value_or(activationWait.load());
}

// Saving the earlier override lets these objects nest: each must end on the thread that made it,
// in reverse order.
ActivationWaitOnThisThread::ActivationWaitOnThisThread(ActivationWait wait)
    : previous(threadsActivationWait) {
    threadsActivationWait = wait;
}

ActivationWaitOnThisThread::~ActivationWaitOnThisThread() {
    threadsActivationWait = previous;
}

std::optional<ApplicationBusAddress> BusAddressOf(const std::string& desktopId) {
    const std::string suffix = DESKTOP_SUFFIX;
    // With "<=", a bare ".desktop" is refused and the subtraction below cannot wrap.
    if (desktopId.size() <= suffix.size() ||
        desktopId.compare(desktopId.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    std::string name = desktopId.substr(0, desktopId.size() - suffix.size());
    if (!IsWellKnownBusName(name))
        return std::nullopt;
    // "org.example.My-App.desktop" gives the path "/org/example/My_App", while the bus name keeps
    // its '-'.
    std::string path = "/" + name;
    for (char& c : path) {
        if (c == '.')
            c = '/';
        else if (c == '-')
            c = '_';
    }
    return ApplicationBusAddress{name, path};
}

std::vector<std::pair<std::string, std::string>> PlatformDataFor(const LaunchRequest& request) {
    std::vector<std::pair<std::string, std::string>> data;
    for (const PlatformKey& platform : PLATFORM_KEYS) {
        const std::string prefix = std::string(platform.variable) + "=";
        for (const os::String& variable : request.setEnvironment) {
            // Matches at position 0 only; the '=' in the prefix keeps out longer variable names.
            if (variable.str().rfind(prefix, 0) == 0)
                data.emplace_back(platform.key, variable.str().substr(prefix.size()));
        }
    }
    return data;
}
