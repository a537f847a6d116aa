// os::DesktopColours: follows the desktop's light or dark preference and switches the colour
// scheme (graphics/Palette.h) with it.
//
// The preference is, in this order: the freedesktop `color-scheme` setting of the Settings
// portal (org.freedesktop.appearance; 1 prefers dark, 2 light, 0 says nothing), followed
// while it changes; else a widget theme the display's settings name that is a dark one
// (XSETTINGS Net/ThemeName "Adwaita-dark"); else gtk-application-prefer-dark-theme in GTK's
// settings.ini; else light.
//
// Threading: the portal's answers arrive on the session bus's thread, where `apply` is
// called; the constructor calls it once on the caller's thread with what the settings other
// than the portal say. Every method may be called from any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/String.h"
#include "core/Types.h"
#include "graphics/Palette.h"

namespace os {

class SessionBus;

class DesktopColours {
public:
    using Apply = std::function<void(ColorScheme scheme)>;

    // `themeName`: the display's widget theme (DisplayBackend::GetThemeName).
    DesktopColours(const String& themeName, Apply apply);
    ~DesktopColours();
    DesktopColours(const DesktopColours&) = delete;
    DesktopColours& operator=(const DesktopColours&) = delete;

    // Waits until `scheme` is the one applied last, or the timeout passes (false).
    bool WaitFor(ColorScheme scheme, bigtime_t timeout);

    // The three sources, each saying nothing when it has no preference.
    static std::optional<ColorScheme> FromPortalValue(uint32_t colorScheme);
    static std::optional<ColorScheme> FromThemeName(std::string_view themeName);
    static std::optional<ColorScheme> FromGtkSettings(std::string_view settingsIni);
    // The GTK settings of the user's configuration folder (gtk-4.0, then gtk-3.0).
    static std::optional<ColorScheme> FromUserGtkSettings();

private:
    void AskPortal();
    void PortalSaid(std::optional<uint32_t> colorScheme);
    void Use(ColorScheme scheme);

    Apply apply;
    ColorScheme fallback;
    std::mutex lock;
    std::condition_variable applied;
    std::optional<ColorScheme> last; // guarded by lock
    std::unique_ptr<SessionBus> bus; // last: it goes first, and no answer comes after
};

} // namespace os
