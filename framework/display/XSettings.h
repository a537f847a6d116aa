// The XSETTINGS a desktop's settings daemon publishes: the binary list of named values that
// X toolkits follow for the icon theme, the fonts and the like (held in the
// _XSETTINGS_SETTINGS property of the owner of the _XSETTINGS_S<screen> selection).
//
// Threading: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

inline constexpr std::string_view XSETTING_ICON_THEME = "Net/IconThemeName";
inline constexpr std::string_view XSETTING_THEME = "Net/ThemeName";

// The string setting `name` ("Net/IconThemeName") of the property's bytes, in either byte
// order; nothing when it is missing, not a string, or the data is cut short or damaged.
std::optional<std::string> FindXSettingString(std::string_view data, std::string_view name);

} // namespace os
