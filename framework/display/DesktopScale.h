// How large the desktop wants everything drawn: 1 on an ordinary screen, 2 on one whose
// settings ask for twice the size (Xft.dpi 192, GDK_SCALE=2). Backends read their platform's
// settings and pass them here, so every backend picks the same scale from the same settings.
//
// Threading: pure functions.
#pragma once

#include <optional>
#include <string_view>

namespace os {

// The resolution the desktop's scale 1 stands for, as X resources and toolkits count it.
inline constexpr double BASE_DPI = 96.0;
// Scales outside this range come from a typing slip, not from a screen.
inline constexpr double MIN_DISPLAY_SCALE = 1.0;
inline constexpr double MAX_DISPLAY_SCALE = 4.0;

// The value of `Xft.dpi` in an X resource database as the RESOURCE_MANAGER property holds
// it ("Xft.dpi:\t192\n" among other lines); nothing when it is missing or not a number.
std::optional<double> FindXftDpi(std::string_view resources);

// The scale the desktop asks for. An explicit toolkit scale wins, as it does for the
// toolkits themselves: GDK_SCALE, then QT_SCALE_FACTOR (both as found in the environment,
// null when unset), then the font resolution over BASE_DPI. Values that are no positive
// number are ignored. The result is rounded to a quarter, so that a resolution a little off
// 96 (97, 100) does not make one line in a hundred twice as thick, and is kept within
// MIN_DISPLAY_SCALE..MAX_DISPLAY_SCALE.
double ChooseDisplayScale(const char* gdkScale, const char* qtScaleFactor,
                          std::optional<double> fontDpi);

// ChooseDisplayScale with this process's GDK_SCALE and QT_SCALE_FACTOR.
double ChooseDisplayScaleFromEnvironment(std::optional<double> fontDpi);

} // namespace os
