// Activate over the session bus: the part of ApplicationActivation.h that needs sd-bus, linked
// where the session bus is (a program that loads libsystemd only for the commands that use it
// defines ActivateApplication as a call into the module that holds this).
#include <systemd/sd-bus.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "bus/SessionBus.h"
#include "core/Translation.h"
#include "launch/ApplicationActivation.h"

namespace {

constexpr const char* APPLICATION_INTERFACE = "org.freedesktop.Application";
constexpr const char* BUS_DAEMON = "org.freedesktop.DBus";
constexpr const char* BUS_DAEMON_PATH = "/org/freedesktop/DBus";
// The bus daemon answers from its own tables, at once.
constexpr os::bigtime_t OWNER_DEADLINE_MICROSECONDS = 2 * 1000 * 1000;

// Activate(a{sv} platform_data), every value a string.
int WritePlatformData(sd_bus_message* call,
                      const std::vector<std::pair<std::string, std::string>>& data) {
    int result = sd_bus_message_open_container(call, 'a', "{sv}");
    for (const auto& [key, value] : data) {
        if (result >= 0)
            result = sd_bus_message_append(call, "{sv}", key.c_str(), "s", value.c_str());
    }
    return result < 0 ? result : sd_bus_message_close_container(call);
}

// What the call's answer says: empty for a method return, else the error.
std::string ReplyProblem(sd_bus_message* reply) {
    if (!sd_bus_message_is_method_error(reply, nullptr))
        return "";
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    if (!error || !error->name)
        return os::Tr("an error without a name");
    std::string text = error->name;
    if (error->message && *error->message)
        text += std::string(": ") + error->message;
    return text;
}

// The answer to one call, waited for by the caller.
struct Answer {
    std::mutex lock;
    std::condition_variable arrived;
    std::optional<std::string> problem; // guarded by lock
    pid_t owner = 0;                    // guarded by lock
};

// The bus answers by the call's deadline, with a timeout error at the latest; the margin is
// for a bus thread that is slow to run it.
bool WaitForAnswer(Answer& answer, os::bigtime_t deadline) {
    const auto margin = std::chrono::seconds(5);
    std::unique_lock guard(answer.lock);
    return answer.arrived.wait_for(guard, std::chrono::microseconds(deadline) + margin,
                                   [&] { return answer.problem.has_value(); });
}

// The process that owns `busName` now: 0 when the bus does not say (the application has
// already left it, or the bus keeps it to itself).
pid_t OwnerOf(os::SessionBus& bus, const std::string& busName) {
    auto answer = std::make_shared<Answer>();
    os::status_t sent = bus.CallMethod(
        BUS_DAEMON, BUS_DAEMON_PATH, BUS_DAEMON, "GetConnectionUnixProcessID", {busName.c_str()},
        OWNER_DEADLINE_MICROSECONDS, [answer](sd_bus_message* reply) {
            uint32_t pid = 0;
            bool known = ReplyProblem(reply).empty() && sd_bus_message_read(reply, "u", &pid) > 0;
            std::lock_guard guard(answer->lock);
            answer->owner = known ? pid_t(pid) : 0;
            answer->problem = "";
            answer->arrived.notify_all();
        });
    if (sent != os::OK || !WaitForAnswer(*answer, OWNER_DEADLINE_MICROSECONDS))
        return 0;
    std::lock_guard guard(answer->lock);
    return answer->owner;
}

} // namespace

ActivationAnswer ActivateApplication(const ApplicationBusAddress& address,
                                     const LaunchRequest& request) {
    os::String why;
    std::unique_ptr<os::SessionBus> bus = os::SessionBus::Open(&why);
    if (!bus)
        return {os::TrFormat("no session bus (%s)", why.c_str())};
    auto answer = std::make_shared<Answer>();
    auto data = PlatformDataFor(request);
    os::status_t sent = bus->CallMethodWith(
        address.busName.c_str(), address.objectPath.c_str(), APPLICATION_INTERFACE, "Activate",
        [&](sd_bus_message* call) { return WritePlatformData(call, data); },
        ACTIVATION_DEADLINE_MICROSECONDS,
        [answer](sd_bus_message* reply) {
            std::lock_guard guard(answer->lock);
            answer->problem = ReplyProblem(reply);
            answer->arrived.notify_all();
        });
    if (sent != os::OK)
        return {os::Tr("the activation could not be sent on the session bus")};
    if (!WaitForAnswer(*answer, ACTIVATION_DEADLINE_MICROSECONDS))
        return {os::Tr("no answer from the session bus")};
    std::string problem;
    {
        std::lock_guard guard(answer->lock);
        problem = *answer->problem;
    }
    if (!problem.empty())
        return {problem};
    return {"", OwnerOf(*bus, address.busName)};
}
