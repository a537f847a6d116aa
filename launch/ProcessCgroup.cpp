#include "launch/ProcessCgroup.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "launch/StartRecord.h"

namespace {

constexpr const char* UNIFIED_HIERARCHY = "0::";
constexpr const char* SYSTEMD_HIERARCHY = ":name=systemd:";
// /proc's start time and the boot time it counts from come in coarse steps (the boot time
// in whole seconds, the start in clock ticks), and the record's time is taken after the
// start: a process that started this much after its record is another one.
constexpr os::bigtime_t START_TIME_SLACK_MICROSECONDS = 2000000;

std::string LastPart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Microseconds since the epoch at which the kernel booted, or 0.
os::bigtime_t BootTime() {
    std::ifstream stat("/proc/stat");
    for (std::string line; std::getline(stat, line);) {
        if (line.rfind("btime ", 0) == 0)
            return os::bigtime_t(std::stoll(line.substr(6))) * 1000000;
    }
    return 0;
}

// When `pid` started, in microseconds since the epoch; 0 when it is gone.
os::bigtime_t StartTime(pid_t pid) {
    std::string identity = ProcessIdentity(pid); // "BOOT/TICKS"
    size_t slash = identity.rfind('/');
    long ticksPerSecond = sysconf(_SC_CLK_TCK);
    os::bigtime_t boot = BootTime();
    if (slash == std::string::npos || ticksPerSecond <= 0 || boot == 0)
        return 0;
    long long ticks = std::stoll(identity.substr(slash + 1));
    return boot + os::bigtime_t(ticks / ticksPerSecond) * 1000000 +
           os::bigtime_t(ticks % ticksPerSecond) * 1000000 / ticksPerSecond;
}

} // namespace

std::string ControlGroupUnit(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cgroup");
    std::string unified, named;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(UNIFIED_HIERARCHY, 0) == 0)
            unified = line.substr(std::string(UNIFIED_HIERARCHY).size());
        else if (size_t at = line.find(SYSTEMD_HIERARCHY); at != std::string::npos)
            named = line.substr(at + std::string(SYSTEMD_HIERARCHY).size());
    }
    // A hybrid machine keeps its units in the named hierarchy and may leave the unified one
    // at its root.
    std::string path = unified.empty() || unified == "/" ? named : unified;
    return LastPart(path);
}

std::string ControlGroupUnitOfStarted(pid_t pid, os::bigtime_t startedAt) {
    if (pid <= 0)
        return "";
    os::bigtime_t started = StartTime(pid);
    if (started == 0 || started > startedAt + START_TIME_SLACK_MICROSECONDS)
        return "";
    return ControlGroupUnit(pid);
}
