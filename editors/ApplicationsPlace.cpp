/*
 * Builds the requester's rows afresh on each GetItems call, one per installed application, and
 * spreads the launch entry over the row's named fields.
 */
#include "editors/ApplicationsPlace.h"

#include "core/Translation.h"
#include "desktop/DesktopEntry.h"
#include "graphics/IconImage.h"

// The theme name is worked out once, here, so a theme chosen later does not reach an existing
// place.
ApplicationsPlace::ApplicationsPlace(int iconSize, const std::string& themeFromDisplay)
    : iconSize(iconSize), icons(ConfiguredIconThemeName(themeFromDisplay), IconBaseFolders()) {}

os::String ApplicationsPlace::GetLabel() const {
    return os::Tr("_Applications");
}

os::String ApplicationsPlace::GetDetailTitle() const {
    return os::Tr("Program");
}

std::vector<os::PlaceItem> ApplicationsPlace::GetItems() {
    std::vector<os::PlaceItem> items;
    for (const Application& application : InstalledApplications()) {
        os::PlaceItem item;
        item.label = application.name;
        item.detail = application.entry.path;
        item.path = application.file;
        item.fields = {{APPLICATION_NAME_FIELD, application.entry.name},
                       {APPLICATION_PATH_FIELD, application.entry.path},
                       {APPLICATION_PARAMETER_FIELD, application.entry.parameter}};
        // Of the entry's options only the desktop ID travels; without one the row has three
        // fields, not an empty fourth.
        if (!application.entry.options.desktopId.empty())
            item.fields.push_back(
                {APPLICATION_DESKTOP_ID_FIELD, application.entry.options.desktopId});
        // An application whose icon is not found is still listed, with the item's default icon.
        if (std::optional<std::string> file = icons.Find(application.icon, iconSize))
            item.icon = os::LoadIconImage(*file, iconSize);
        items.push_back(std::move(item));
    }
    return items;
}
