#include "launch/ListFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "storage/File.h"
#include "storage/Settings.h"

namespace {

const char* ListFileName(ListKind kind) {
    return kind == ListKind::Startup ? "/Dawnrun" : "/QuickLaunch";
}

os::String RequirePath(ListKind kind) {
    std::optional<os::String> path = ListFilePath(kind);
    if (!path)
        throw os::FileError("HOME is not set", ENOENT);
    return *path;
}

// Creates every missing level above `path`, so that a fresh account without a
// "Settings" folder still gets its lists saved. Failures surface when the file is opened.
void MakeParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0777);
    }
}

} // namespace

std::optional<os::String> SettingsFolder() {
    const char* home = std::getenv("HOME");
    if (!home)
        return std::nullopt;
    return os::String(home) + "/Settings/Dawnrun";
}

std::optional<os::String> ListFilePath(ListKind kind) {
    std::optional<os::String> folder = SettingsFolder();
    if (!folder)
        return std::nullopt;
    return *folder + ListFileName(kind);
}

os::String EntryKey(int position) {
    return os::String(std::to_string(position));
}

std::optional<long long> EntryPosition(const std::string& key) {
    constexpr long long PAST_EVERY_LIST = 1000000000LL;
    if (key.empty() || (key.size() > 1 && key[0] == '0'))
        return std::nullopt;
    long long position = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return std::nullopt;
        position = std::min(position * 10 + (c - '0'), PAST_EVERY_LIST);
    }
    return position;
}

ListFile ListFile::Load(ListKind kind) {
    return LoadPath(RequirePath(kind));
}

ListFile ListFile::LoadPath(const os::String& path) {
    os::Settings settings(new os::File(path, O_RDONLY));
    settings.Load();
    return ListFile(std::move(settings.GetMessage()));
}

LaunchEntry ListFile::Get(int position) const {
    return Get(EntryKey(position));
}

LaunchEntry ListFile::Get(const os::String& key) const {
    LaunchEntry entry;
    // A value of another type, like a missing one, reads as the default "".
    content.FindString(key.c_str(), &entry.name, 0);
    content.FindString(key.c_str(), &entry.path, 1);
    content.FindString(key.c_str(), &entry.parameter, 2);
    std::vector<os::String> optionValues;
    os::String value;
    for (int index = FIRST_OPTION_INDEX; content.FindString(key.c_str(), &value, index) == os::OK;
         ++index)
        optionValues.push_back(value);
    if (!optionValues.empty())
        entry.options = ReadOptions(optionValues);
    return entry;
}

std::vector<LaunchEntry> ListFile::Walk(int maxEntries) const {
    std::vector<LaunchEntry> entries;
    for (int position = 0; position < maxEntries; ++position) {
        LaunchEntry entry = Get(position);
        if (entry.name.empty())
            break;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void SaveList(ListKind kind, const std::vector<LaunchEntry>& entries) {
    SaveListPath(RequirePath(kind), entries);
}

std::optional<os::String> SetAsideDamagedList(ListKind kind) {
    std::optional<os::String> path = ListFilePath(kind);
    if (!path)
        return std::nullopt;
    try {
        ListFile::LoadPath(*path);
        return std::nullopt;
    } catch (const os::DamagedData&) {
    } catch (...) {
        return std::nullopt; // missing or unreadable: nothing to keep
    }
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    os::String aside = *path + ".damaged-" + stamp;
    if (rename(path->c_str(), aside.c_str()) != 0)
        return std::nullopt;
    return aside;
}

void SaveListPath(const os::String& path, const std::vector<LaunchEntry>& entries) {
    MakeParentFolders(path.str());
    // The read-write handle creates the file if there is none and stays open until the
    // container is gone; the container itself is built over a read-only handle.
    os::File keepOpen(path, O_CREAT | O_RDWR);
    os::Settings settings(new os::File(path, O_RDONLY));
    for (size_t i = 0; i < entries.size(); ++i) {
        os::String key = EntryKey(int(i));
        settings.SetString(key.c_str(), entries[i].name, 0);
        settings.SetString(key.c_str(), entries[i].path, 1);
        settings.SetString(key.c_str(), entries[i].parameter, 2);
        int index = FIRST_OPTION_INDEX;
        for (const os::String& option : StoreOptions(entries[i].options))
            settings.SetString(key.c_str(), option, index++);
    }
    settings.Save();
}
