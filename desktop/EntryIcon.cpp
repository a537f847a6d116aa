/*
 * Asks FindApplication for the icon first and falls back to the program's file name.
 */
#include "desktop/EntryIcon.h"

#include "desktop/DesktopEntry.h"

std::string EntryIconName(const LaunchEntry& entry) {
    if (!entry.options.desktopId.empty()) {
        ApplicationLookup found = FindApplication(entry.options.desktopId.str());
        if (found.application && !found.application->icon.empty())
            return found.application->icon;
    }
    const std::string& path = entry.path.str();
    // Without a '/', npos + 1 wraps to 0 and the whole path stays.
    return path.substr(path.rfind('/') + 1);
}
