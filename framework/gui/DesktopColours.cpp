#include "gui/DesktopColours.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "bus/SessionBus.h"

namespace os {

namespace {

constexpr const char* PORTAL_SERVICE = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SETTINGS_INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME_KEY = "color-scheme";
constexpr const char* UNKNOWN_METHOD = "org.freedesktop.DBus.Error.UnknownMethod";

// The values of the portal's color-scheme setting.
constexpr uint32_t PREFERS_DARK = 1;
constexpr uint32_t PREFERS_LIGHT = 2;

// A portal started on demand by the bus may take a while to answer; the settings other than
// the portal's are in use meanwhile.
constexpr bigtime_t PORTAL_TIMEOUT = 10000000;

// A settings.ini is a few lines; more than this is not one.
constexpr std::streamsize MAX_SETTINGS_BYTES = 64 * 1024;

constexpr std::string_view GTK_PREFER_DARK = "gtk-application-prefer-dark-theme";

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

std::string_view Trim(std::string_view text) {
    const std::string_view blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The setting's number inside however many variants wrap it: ReadOne answers v(u), the older
// Read v(v(u)), the change signal v(u).
std::optional<uint32_t> ReadWrappedNumber(sd_bus_message* message) {
    constexpr int MAX_WRAPPING = 3;
    for (int depth = 0; depth <= MAX_WRAPPING; ++depth) {
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_peek_type(message, &type, &contents) <= 0)
            return std::nullopt;
        if (type == SD_BUS_TYPE_UINT32 || type == SD_BUS_TYPE_INT32) {
            uint32_t value = 0; // both are four bytes
            if (sd_bus_message_read_basic(message, type, &value) <= 0)
                return std::nullopt;
            return value;
        }
        if (type != SD_BUS_TYPE_VARIANT ||
            sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents) <= 0)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ColorScheme> ReadSettingsFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text(size_t(MAX_SETTINGS_BYTES), '\0');
    file.read(text.data(), MAX_SETTINGS_BYTES);
    text.resize(size_t(file.gcount()));
    return DesktopColours::FromGtkSettings(text);
}

} // namespace

DesktopColours::DesktopColours(const String& themeName, Apply applyScheme)
    : apply(std::move(applyScheme)) {
    std::optional<ColorScheme> settings = FromThemeName(themeName);
    if (!settings)
        settings = FromUserGtkSettings();
    fallback = settings.value_or(ColorScheme::Light);
    Use(fallback);
    bus = SessionBus::Open();
    if (bus)
        AskPortal();
}

DesktopColours::~DesktopColours() {
    bus.reset(); // no answer is handled after this
}

bool DesktopColours::WaitFor(ColorScheme scheme, bigtime_t timeout) {
    std::unique_lock guard(lock);
    return applied.wait_for(guard, std::chrono::microseconds(timeout),
                            [&] { return last == scheme; });
}

void DesktopColours::AskPortal() {
    // The match goes first: a change between it and the answer is seen by one of the two.
    String rule = String("type='signal',sender='") + PORTAL_SERVICE + "',path='" + PORTAL_PATH +
                  "',interface='" + SETTINGS_INTERFACE + "',member='SettingChanged',arg0='" +
                  APPEARANCE + "',arg1='" + COLOR_SCHEME_KEY + "'";
    bus->AddMatch(rule, [this](sd_bus_message* message) {
        const char* space = nullptr;
        const char* key = nullptr;
        if (sd_bus_message_read(message, "ss", &space, &key) > 0)
            PortalSaid(ReadWrappedNumber(message));
    });
    // The handlers run only while the bus lives, so they may use it; the member itself is
    // already empty while the bus is being destroyed.
    SessionBus* connection = bus.get();
    auto readValue = [this](sd_bus_message* answer) {
        if (!sd_bus_message_is_method_error(answer, nullptr))
            PortalSaid(ReadWrappedNumber(answer));
    };
    connection->CallMethod(
        PORTAL_SERVICE, PORTAL_PATH, SETTINGS_INTERFACE, "ReadOne", {APPEARANCE, COLOR_SCHEME_KEY},
        PORTAL_TIMEOUT, [connection, readValue](sd_bus_message* reply) {
            // Portals before ReadOne have only the older Read.
            if (sd_bus_message_is_method_error(reply, UNKNOWN_METHOD))
                connection->CallMethod(PORTAL_SERVICE, PORTAL_PATH, SETTINGS_INTERFACE, "Read",
                                       {APPEARANCE, COLOR_SCHEME_KEY}, PORTAL_TIMEOUT, readValue);
            else
                readValue(reply);
        });
}

void DesktopColours::PortalSaid(std::optional<uint32_t> colorScheme) {
    if (!colorScheme)
        return; // a value of another type: not one we can follow
    Use(FromPortalValue(*colorScheme).value_or(fallback));
}

void DesktopColours::Use(ColorScheme scheme) {
    apply(scheme);
    {
        std::lock_guard guard(lock);
        last = scheme;
    }
    applied.notify_all();
}

std::optional<ColorScheme> DesktopColours::FromPortalValue(uint32_t colorScheme) {
    if (colorScheme == PREFERS_DARK)
        return ColorScheme::Dark;
    if (colorScheme == PREFERS_LIGHT)
        return ColorScheme::Light;
    return std::nullopt;
}

std::optional<ColorScheme> DesktopColours::FromThemeName(std::string_view themeName) {
    // Dark variants carry it in their name: "Adwaita-dark", "Arc-Dark", "Yaru-dark".
    if (Lowercase(themeName).find("dark") != std::string::npos)
        return ColorScheme::Dark;
    return std::nullopt;
}

std::optional<ColorScheme> DesktopColours::FromGtkSettings(std::string_view settingsIni) {
    bool inSettings = false;
    std::optional<ColorScheme> found;
    while (!settingsIni.empty()) {
        size_t end = settingsIni.find('\n');
        std::string_view line = Trim(settingsIni.substr(0, end));
        settingsIni = end == std::string_view::npos ? "" : settingsIni.substr(end + 1);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            inSettings = line == "[Settings]";
            continue;
        }
        size_t equals = line.find('=');
        if (!inSettings || equals == std::string_view::npos ||
            Trim(line.substr(0, equals)) != GTK_PREFER_DARK)
            continue;
        // GTK reads booleans as GLib does: true/false, also 1/0 and yes/no.
        std::string value = Lowercase(Trim(line.substr(equals + 1)));
        if (value == "true" || value == "1" || value == "yes")
            found = ColorScheme::Dark;
        else if (value == "false" || value == "0" || value == "no")
            found = ColorScheme::Light;
    }
    return found; // the last one counts, as in GLib's key files
}

std::optional<ColorScheme> DesktopColours::FromUserGtkSettings() {
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::string(home) + "/.config";
    else
        return std::nullopt;
    for (const char* folder : {"/gtk-4.0", "/gtk-3.0"}) {
        if (std::optional<ColorScheme> scheme = ReadSettingsFile(config + folder + "/settings.ini"))
            return scheme;
    }
    return std::nullopt;
}

} // namespace os
