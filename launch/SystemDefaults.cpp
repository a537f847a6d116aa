#include "launch/SystemDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "core/Log.h"
#include "core/Translation.h"
#include "launch/ListText.h"
#include "launch/ListTrust.h"
#include "storage/File.h"

namespace {

// A thousand entries of long command lines fit many times over; more is not a list.
constexpr off_t MAX_SYSTEM_LIST_BYTES = 16 * 1024 * 1024;

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ReadWhole(const os::String& path) {
    os::File file(path, O_RDONLY);
    off_t size = file.GetSize();
    if (size > MAX_SYSTEM_LIST_BYTES)
        throw os::DamagedData(
            os::TrFormat("%s: too large for a list (%lld bytes)", path.c_str(), (long long)size));
    std::string bytes(size_t(size), '\0');
    size_t done = 0;
    // A read may return fewer bytes than asked, so it goes on from done. If the file shrank after
    // its size was taken, a read of 0 ends the loop and the resize drops the unused zero bytes.
    while (done < bytes.size()) {
        ssize_t got = file.ReadPos(off_t(done), bytes.data() + done, bytes.size() - done);
        if (got < 0)
            throw os::FileError(os::TrFormat("%s: cannot be read", path.c_str()), errno);
        if (got == 0)
            break;
        done += size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace

std::vector<std::string> AbsoluteFolders(const std::string& colonList) {
    std::vector<std::string> folders;
    size_t start = 0;
    // The last piece has no colon, so the string's end stands in for one and start then passes
    // size, ending the loop. "/a::b:/c" gives "/a" and "/c": the empty piece and the relative "b"
    // are dropped.
    for (size_t colon; start <= colonList.size(); start = colon + 1) {
        colon = colonList.find(':', start);
        if (colon == std::string::npos)
            colon = colonList.size();
        if (colon > start && colonList[start] == '/')
            folders.push_back(colonList.substr(start, colon - start));
    }
    return folders;
}

std::vector<std::string> SystemConfigFolders() {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // A variable that holds only relative folders does not fall back: it gives no folders at all.
    return AbsoluteFolders(dirs && *dirs ? dirs : "/etc/xdg");
}

const char* SystemListName(ListKind kind) {
    return kind == ListKind::Startup ? "dawnrun/startup.tsv" : "dawnrun/quick.tsv";
}

namespace {

struct FoundSystemList {
    os::String path;
    std::optional<std::string> untrusted; // why it is passed over
};

std::vector<FoundSystemList> FoundSystemLists(ListKind kind) {
    std::vector<FoundSystemList> found;
    for (const std::string& folder : SystemConfigFolders()) {
        std::string path = folder + "/" + SystemListName(kind);
        if (IsFile(path))
            found.push_back({path, UntrustedSystemListReason(path, folder)});
    }
    return found;
}

// The Dock's log and dawnrun's error output name each default passed over, once per process:
// the Dock reads the lists again at every change and would otherwise repeat it each time.
void NamePassedOver(const RefusedSystemList& refused) {
    static std::mutex named;
    static std::set<std::string> alreadyNamed;
    std::lock_guard<std::mutex> lock(named);
    if (!alreadyNamed.insert(refused.path.str() + '\n' + refused.reason).second)
        return;
    // Lines of the tool start with its own name; in the Dock's log the plug-in's name tells
    // whose line it is.
    const char* who =
        std::strcmp(program_invocation_short_name, "dawnrun") == 0 ? "dawnrun" : "Dawnrun";
    std::string line = os::TrFormat("not reading the system default %s: %s", refused.path.c_str(),
                                    refused.reason.c_str());
    os::Log(os::LogLevel::Warning, who, "%s", line.c_str());
}

} // namespace

std::vector<os::String> SystemListPaths(ListKind kind) {
    std::vector<os::String> paths;
    for (FoundSystemList& found : FoundSystemLists(kind)) {
        if (!found.untrusted)
            paths.push_back(std::move(found.path));
    }
    return paths;
}

std::vector<RefusedSystemList> RefusedSystemLists(ListKind kind) {
    std::vector<RefusedSystemList> refused;
    for (FoundSystemList& found : FoundSystemLists(kind)) {
        if (found.untrusted)
            refused.push_back({std::move(found.path), std::move(*found.untrusted)});
    }
    return refused;
}

std::optional<os::String> SystemListPath(ListKind kind) {
    for (const FoundSystemList& found : FoundSystemLists(kind)) {
        if (!found.untrusted)
            return found.path;
        NamePassedOver({found.path, *found.untrusted});
    }
    return std::nullopt;
}

std::vector<LaunchEntry> LoadSystemList(const os::String& path) {
    std::string text = ReadWhole(path);
    try {
        return ParseListText(text);
    } catch (const ListTextError& error) {
        throw os::DamagedData(path.str() + ": " + error.what());
    }
}

std::optional<ListSource> ListSourceInUse(ListKind kind) {
    std::optional<os::String> own = ListFilePath(kind);
    if (!own)
        return std::nullopt;
    // Anything at the user's path, even a damaged file, is theirs and hides the default.
    struct stat info;
    // lstat does not follow links, so even a dangling link counts as the user's. So does a path
    // that fails with another error than ENOENT, such as a denied folder.
    if (lstat(own->c_str(), &info) == 0 || errno != ENOENT)
        return ListSource{*own, false};
    if (std::optional<os::String> system = SystemListPath(kind))
        return ListSource{*system, true};
    return ListSource{*own, false};
}
