/*
 * Decides from the environment and the state folder whether a start-up step is skipped.
 * StandardSkipRule tests the session against the step's only-on names first and then its once id,
 * for which an existing file means it has run. HasRunOnce, MarkRunOnce and ResetOnce share the
 * path OnceFile builds, so an id it refuses reads as not run and cannot be marked or reset.
 * Testing does not mark an entry; that takes a separate call of MarkRunOnce.
 */
#include "launch/SkipRules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "launch/StartRecord.h"
#include "launch/StartupRun.h"

namespace {

constexpr const char* SESSION_TYPES[] = {"x11", "wayland", "tty", "mir"};

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The terminator is handled like a colon so that the last name is kept too. Empty names are
// dropped: "a::b" gives a and b, and null gives none.
std::vector<std::string> SplitColons(const char* text) {
    std::vector<std::string> names;
    std::string name;
    for (const char* c = text ? text : "";; ++c) {
        if (*c == ':' || *c == '\0') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
            if (*c == '\0')
                break;
        } else {
            name += *c;
        }
    }
    return names;
}

std::optional<std::string> OnceFile(const os::String& onceId) {
    std::optional<os::String> folder = StateFolder();
    // An id from the list file names a file: only what NewOnceId makes is taken.
    const std::string& id = onceId.str();
    bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (!folder || !plain)
        return std::nullopt;
    return folder->str() + "/once/" + onceId.str();
}

} // namespace

bool IsSessionTypeName(const std::string& name) {
    return std::any_of(std::begin(SESSION_TYPES), std::end(SESSION_TYPES),
                       [&](const char* type) { return SameName(name, type); });
}

// Names of one group are alternatives, but the two groups must both hold. With x11, wayland and
// foo listed, a wayland session on desktop "bar:foo" applies; a tty session there does not.
bool OnlyOnApplies(const std::vector<os::String>& onlyOn, const char* sessionType,
                   const char* currentDesktop) {
    bool namesType = false, typeMatches = false;
    bool namesDesktop = false, desktopMatches = false;
    std::vector<std::string> desktops = SplitColons(currentDesktop);
    for (const os::String& entry : onlyOn) {
        const std::string& name = entry.str();
        if (IsSessionTypeName(name)) {
            namesType = true;
            typeMatches = typeMatches || (sessionType && SameName(name, sessionType));
        } else {
            namesDesktop = true;
            desktopMatches = desktopMatches ||
                             std::any_of(desktops.begin(), desktops.end(),
                                         [&](const std::string& d) { return SameName(d, name); });
        }
    }
    return (!namesType || typeMatches) && (!namesDesktop || desktopMatches);
}

bool HasRunOnce(const os::String& onceId) {
    std::optional<std::string> file = OnceFile(onceId);
    return file && access(file->c_str(), F_OK) == 0;
}

void MarkRunOnce(const os::String& onceId) {
    std::optional<std::string> file = OnceFile(onceId);
    if (!file)
        return;
    MakePrivateFolders(file->substr(0, file->rfind('/')));
    // Without O_EXCL, marking twice succeeds quietly. O_NOFOLLOW makes the open fail when the name
    // is a symbolic link.
    int fd = open(file->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        close(fd);
}

bool ResetOnce(const os::String& onceId) {
    std::optional<std::string> file = OnceFile(onceId);
    return file && unlink(file->c_str()) == 0;
}

const char* StandardSkipRule(const RunStep& step) {
    const EntryOptions& options = step.entry.options;
    // Tested first, so an entry that both rules would skip is reported as only-on.
    if (!options.onlyOn.empty() &&
        !OnlyOnApplies(options.onlyOn, getenv("XDG_SESSION_TYPE"), getenv("XDG_CURRENT_DESKTOP")))
        return "only-on";
    if (!options.onceId.empty() && HasRunOnce(options.onceId))
        return "once";
    return nullptr;
}
