// The "Applications" place of the editors' file requesters: the installed applications by
// name, with their icons. Choosing one answers with the desktop entry's file as "file/path"
// and the launch entry it makes (as `dawnrun add --desktop` does) in "application/name",
// "application/path", "application/parameter" and "application/desktop-id".
// Threading: GetItems runs on the requester's thread; the place keeps nothing between calls
// but its icon theme's folder listings.
#pragma once

#include "desktop/IconTheme.h"
#include "gui/widgets/RequesterPlace.h"

inline constexpr const char* APPLICATION_NAME_FIELD = "application/name";
inline constexpr const char* APPLICATION_PATH_FIELD = "application/path";
inline constexpr const char* APPLICATION_PARAMETER_FIELD = "application/parameter";
// The desktop ID, when the application has one: the entry is started from its desktop entry.
inline constexpr const char* APPLICATION_DESKTOP_ID_FIELD = "application/desktop-id";

class ApplicationsPlace : public os::RequesterPlace {
public:
    // `iconSize`: the side of the icons in pixels, as the list's rows show them;
    // `themeFromDisplay`: the icon theme the display's settings name, if any.
    ApplicationsPlace(int iconSize, const std::string& themeFromDisplay);

    os::String GetLabel() const override;
    os::String GetDetailTitle() const override; // "Program"
    std::vector<os::PlaceItem> GetItems() override;

private:
    int iconSize;
    IconTheme icons;
};
