#include "launch/SystemdScope.h"

#include <sys/random.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>

#include "bus/SessionBus.h"
#include "core/Translation.h"
#include "launch/ScopeMove.h"
#include "launch/ScopeName.h"

namespace {

constexpr const char* SYSTEMD_SERVICE = "org.freedesktop.systemd1";
constexpr const char* SYSTEMD_PATH = "/org/freedesktop/systemd1";
constexpr const char* MANAGER_INTERFACE = "org.freedesktop.systemd1.Manager";
// Where the desktop's applications go (systemd.special(7)).
constexpr const char* APPLICATIONS_SLICE = "app.slice";
// A scope whose program failed is collected too, so failed ones do not pile up.
constexpr const char* COLLECT_MODE = "inactive-or-failed";
// A unit of that name already there is an error, not one to take over.
constexpr const char* JOB_MODE = "fail";
// A manager under load may take a while; the mover's thread is the only one that waits.
constexpr os::bigtime_t CALL_TIMEOUT_MICROSECONDS = 10 * 1000000;

// The answers that say no user manager is there: no such name, and none to start one as.
bool SaysNoManager(const char* errorName) {
    return strcmp(errorName, SD_BUS_ERROR_SERVICE_UNKNOWN) == 0 ||
           strcmp(errorName, SD_BUS_ERROR_NAME_HAS_NO_OWNER) == 0 ||
           strncmp(errorName, "org.freedesktop.DBus.Error.Spawn.", 33) == 0;
}

// The program ended (or is a zombie) before the manager got to it: nothing is lost.
bool SaysProgramEnded(const char* errorName) {
    return strcmp(errorName, "org.freedesktop.systemd1.NoSuchProcess") == 0;
}

constexpr const char* NO_MANAGER_KIND = "no manager";

uint64_t RandomNumber() {
    uint64_t number = 0;
    if (getrandom(&number, sizeof number, 0) != sizeof number) {
        // Without the kernel's randomness, the clock still keeps two names apart.
        number = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return number;
}

// StartTransientUnit(name, mode, properties, auxiliary units).
int WriteScopeCall(sd_bus_message* call, const std::string& unit, const std::string& description,
                   pid_t pid) {
    // The call may start its destination: a bus daemon that systemd started holds it until
    // the user manager has joined the bus (a program started early in the session comes
    // before that), and one without systemd says at once that it cannot start one.
    int result = sd_bus_message_append(call, "ss", unit.c_str(), JOB_MODE);
    if (result >= 0)
        result = sd_bus_message_open_container(call, 'a', "(sv)");
    if (result >= 0)
        result = sd_bus_message_append(
            call, "(sv)(sv)(sv)(sv)", "Description", "s", description.c_str(), "Slice", "s",
            APPLICATIONS_SLICE, "CollectMode", "s", COLLECT_MODE, "PIDs", "au", 1, uint32_t(pid));
    if (result >= 0)
        result = sd_bus_message_close_container(call);
    if (result >= 0)
        result = sd_bus_message_append(call, "a(sa(sv))", 0);
    return result;
}

} // namespace

ScopeMover& ScopeMover::Get() {
    // Never destroyed: the reaper's thread hands moves over until the process has gone, also
    // while the exit handlers run, and must not meet a destroyed queue.
    static ScopeMover* mover = new ScopeMover;
    return *mover;
}

ScopeMover::ScopeMover() = default;

ScopeMover::~ScopeMover() {
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
    bus.reset(); // no answer is handled after this
}

void ScopeMover::SetReporter(Reporter newReporter) {
    std::lock_guard guard(lock);
    reporter = std::move(newReporter);
    StartThread();
}

void ScopeMover::StartThread() {
    if (!thread.joinable() && !stopping)
        thread = std::thread([this] { Loop(); });
}

void ScopeMover::Move(pid_t pid, const std::string& applicationId, const std::string& entryName) {
    {
        std::lock_guard guard(lock);
        if (stopping)
            return;
        queue.push_back(Request{pid, applicationId, entryName});
        ++unanswered;
        StartThread();
    }
    changed.notify_all();
}

bool ScopeMover::WaitForMoves(os::bigtime_t timeout) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::microseconds(timeout),
                            [this] { return unanswered == 0; });
}

void ScopeMover::Loop() {
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return stopping || !queue.empty(); });
        if (stopping)
            return;
        std::vector<Request> taken = std::move(queue);
        queue.clear();
        guard.unlock();
        for (const Request& request : taken)
            Send(request);
        guard.lock();
    }
}

void ScopeMover::Send(const Request& request) {
    if (!busTried) {
        busTried = true;
        os::String why;
        bus = os::SessionBus::Open(&why);
        if (!bus)
            ReportOnce(NO_MANAGER_KIND,
                       os::TrFormat("programs run in the Dock's own control group, not in "
                                    "scopes of their own: %s",
                                    why.c_str()));
    }
    bool ask;
    {
        std::lock_guard guard(lock);
        ask = bus && !noManager;
    }
    if (!ask) {
        Answered();
        return;
    }
    std::string unit = ScopeUnitName(request.applicationId, RandomNumber());
    std::string description =
        os::TrFormat("%s, started by Dawnrun", ScopeDescriptionText(request.entryName).c_str());
    auto write = [&](sd_bus_message* call) {
        return WriteScopeCall(call, unit, description, request.pid);
    };
    auto onReply = [this, request](sd_bus_message* reply) {
        if (const sd_bus_error* error = sd_bus_message_get_error(reply))
            Refused(request, error->name, error->message);
        Answered();
    };
    os::status_t sent =
        bus->CallMethodWith(SYSTEMD_SERVICE, SYSTEMD_PATH, MANAGER_INTERFACE, "StartTransientUnit",
                            write, CALL_TIMEOUT_MICROSECONDS, onReply);
    if (sent != os::OK) {
        Refused(request, sent == os::E_BAD_VALUE ? "call" : "connection",
                sent == os::E_BAD_VALUE ? os::Tr("the call could not be written")
                                        : os::Tr("the session bus connection is gone"));
        Answered();
    }
}

void ScopeMover::Answered() {
    {
        std::lock_guard guard(lock);
        --unanswered;
    }
    changed.notify_all();
}

void ScopeMover::Refused(const Request& request, const char* errorName, const char* message) {
    if (SaysProgramEnded(errorName))
        return;
    if (SaysNoManager(errorName)) {
        {
            std::lock_guard guard(lock);
            noManager = true;
        }
        ReportOnce(NO_MANAGER_KIND,
                   os::Tr("no systemd user manager on the session bus: programs run in the "
                          "Dock's own control group, not in scopes of their own"));
        return;
    }
    ReportOnce(errorName, os::TrFormat("%s runs in the Dock's own control group: its scope was "
                                       "refused: %s",
                                       request.entryName.c_str(), message ? message : errorName));
}

void ScopeMover::ReportOnce(const std::string& kind, const std::string& sentence) {
    Reporter report;
    {
        std::lock_guard guard(lock);
        if (!reporter || !said.insert(kind).second)
            return;
        report = reporter;
    }
    report(sentence);
}

void MoveIntoScope(pid_t pid, const std::string& applicationId, const std::string& entryName) {
    ScopeMover::Get().Move(pid, applicationId, entryName);
}

bool WaitForScopeMoves(os::bigtime_t timeout) {
    return ScopeMover::Get().WaitForMoves(timeout);
}
