#include "desktop/EntryIcon.h"

#include "desktop/DesktopEntry.h"

#include <optional>
#include <string_view>

namespace {

std::string ProgramFileName(const LaunchEntry& entry) {
    const std::string& path = entry.path.str();
    return path.substr(path.rfind('/') + 1);
}

std::optional<Application> InstalledApplication(const LaunchEntry& entry) {
    if (entry.options.desktopId.empty())
        return std::nullopt;
    return FindApplication(entry.options.desktopId.str()).application;
}

} // namespace

std::string EntryIconName(const LaunchEntry& entry) {
    std::optional<Application> application = InstalledApplication(entry);
    if (application && !application->icon.empty())
        return application->icon;
    return ProgramFileName(entry);
}

EntryIdentity IdentifyEntry(const LaunchEntry& entry) {
    EntryIdentity identity{"", "", ProgramFileName(entry)};
    std::optional<Application> application = InstalledApplication(entry);
    if (!application)
        return identity;
    if (!application->icon.empty())
        identity.icon = application->icon;
    identity.wmClass = application->wmClass;
    constexpr std::string_view SUFFIX = ".desktop";
    std::string id = entry.options.desktopId.str();
    if (id.size() > SUFFIX.size() && id.ends_with(SUFFIX))
        id.resize(id.size() - SUFFIX.size());
    identity.appId = id;
    return identity;
}
