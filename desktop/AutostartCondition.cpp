/*
 * Turns a condition string from an autostart entry into a verdict of holds, fails or cannot tell,
 * with a sentence saying what was looked at. The GNOME side takes the first word off the string
 * and hands the rest to a reader for files, settings or the session. The KDE side splits the
 * string at its colons and searches configuration files folder by folder. No state is kept here
 * between calls, so a verdict describes the moment it was asked for. The define has to stand
 * before the GIO includes, because gsettingsbackend.h refuses to compile without it.
 */
#define G_SETTINGS_ENABLE_BACKEND
#include "desktop/AutostartCondition.h"

#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "core/Translation.h"
#include "desktop/GObjectPointer.h"
#include "launch/SystemDefaults.h"

namespace {

// KDE's condition: "FILE:GROUP:KEY:DEFAULT".
constexpr size_t KDE_CONDITION_PARTS = 4;

ConditionVerdict Verdict(bool holds, std::string explanation) {
    return {holds ? ConditionResult::Holds : ConditionResult::Fails, std::move(explanation)};
}

ConditionVerdict CannotTell(std::string explanation) {
    return {ConditionResult::CannotTell, std::move(explanation)};
}

std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    // Text made of blanks alone has no first character to cut from, and substr would throw if it
    // were given npos as its start.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The first word and the rest after the blanks that follow it.
std::pair<std::string, std::string> FirstWord(const std::string& text) {
    // Only the first run of blanks splits, so a file name with spaces stays whole: "if-exists  my
    // file" is cut at 9 and gives "if-exists" and "my file".
    std::string trimmed = Trimmed(text);
    size_t end = trimmed.find_first_of(" \t");
    if (end == std::string::npos)
        return {trimmed, ""};
    return {trimmed.substr(0, end), Trimmed(trimmed.substr(end))};
}

bool SameWord(const std::string& a, const char* b) {
    return g_ascii_strcasecmp(a.c_str(), b) == 0;
}

ConditionVerdict FileCondition(bool wantExists, const std::string& file) {
    std::optional<std::string> config = UserConfigFolder();
    if (!config)
        return CannotTell(os::Tr("neither XDG_CONFIG_HOME nor HOME is set"));
    // GNOME joins the name to the folder whatever it is, "/x" included.
    std::string path = *config + (file.starts_with('/') ? "" : "/") + file;
    struct stat info;
    // stat follows symbolic links, so a link that leads nowhere counts as missing, and so does a
    // path whose folder may not be searched.
    bool exists = stat(path.c_str(), &info) == 0;
    // For "unless-exists" and a missing file both sides are false, hence equal, and the condition
    // holds.
    return Verdict(exists == wantExists, exists ? os::TrFormat("%s exists", path.c_str())
                                                : os::TrFormat("%s does not exist", path.c_str()));
}

// Settings from the memory or null back end are the schema's defaults, not the user's.
bool ReadsTheUsersSettings(GSettingsBackend* backend) {
    // GIO's public headers do not declare these two back ends, so they are recognised by the type
    // name of the object.
    const char* type = G_OBJECT_TYPE_NAME(backend);
    return std::strcmp(type, "GMemorySettingsBackend") != 0 &&
           std::strcmp(type, "GNullSettingsBackend") != 0;
}

// The order of the checks matters: GLib ends the program when asked for a key its schema lacks,
// and reading a key of another type as a boolean is a programming error to it. Each of these cases
// becomes a "cannot tell" before the call that would trip over it.
ConditionVerdict SettingsCondition(const std::string& words) {
    auto [schemaId, key] = FirstWord(words);
    if (schemaId.empty() || key.empty() || key.find_first_of(" \t") != std::string::npos)
        return CannotTell(
            os::TrFormat("\"GSettings %s\" does not name a schema and a key", words.c_str()));
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // The default source is null when no compiled schemas are found. TRUE carries the search on
    // into the parent sources, not just the first one.
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, schemaId.c_str(), TRUE) : nullptr;
    if (!schema)
        return CannotTell(
            os::TrFormat("the settings schema %s is not installed", schemaId.c_str()));
    std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> schemaOwner(
        schema, &g_settings_schema_unref);
    if (!g_settings_schema_has_key(schema, key.c_str()))
        return CannotTell(
            os::TrFormat("the settings schema %s has no key %s", schemaId.c_str(), key.c_str()));
    std::unique_ptr<GSettingsSchemaKey, decltype(&g_settings_schema_key_unref)> schemaKey(
        g_settings_schema_get_key(schema, key.c_str()), &g_settings_schema_key_unref);
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey.get()),
                              G_VARIANT_TYPE_BOOLEAN))
        return CannotTell(
            os::TrFormat("the setting %s %s is not true or false", schemaId.c_str(), key.c_str()));
    // The same object is passed to the settings below, so the value comes from the back end that
    // was checked.
    GObjectPointer<GSettingsBackend> backend(g_settings_backend_get_default());
    if (!ReadsTheUsersSettings(backend.get()))
        return CannotTell(os::TrFormat("the user's settings cannot be read here (no settings "
                                       "back end, so %s %s would be its default)",
                                       schemaId.c_str(), key.c_str()));
    GObjectPointer<GSettings> settings(g_settings_new_full(schema, backend.get(), nullptr));
    bool value = g_settings_get_boolean(settings.get(), key.c_str());
    return Verdict(value, os::TrFormat("the setting %s %s is %s", schemaId.c_str(), key.c_str(),
                                       value ? "true" : "false"));
}

bool InGnome() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktops)
        return false;
    // The variable is a colon-separated list: "ubuntu:GNOME" gives two names and the second
    // matches. Whole names are compared, with case, so "GNOME-Flashback" alone does not count.
    std::unique_ptr<char*, decltype(&g_strfreev)> names(g_strsplit(desktops, ":", -1), &g_strfreev);
    for (char** name = names.get(); *name; ++name) {
        if (std::strcmp(*name, "GNOME") == 0)
            return true;
    }
    return false;
}

ConditionVerdict SessionCondition(const std::string& words) {
    auto [kind, name] = FirstWord(words);
    bool ifSession = SameWord(kind, "if-session");
    if ((!ifSession && !SameWord(kind, "unless-session")) || name.empty())
        return CannotTell(
            os::TrFormat("\"GNOME3 %s\" is not a condition this version knows", words.c_str()));
    // Outside GNOME no GNOME session runs at all.
    if (!InGnome())
        return Verdict(!ifSession, os::Tr("this is not a GNOME session"));
    const char* session = std::getenv("DESKTOP_SESSION");
    if (!session || !*session)
        return CannotTell(os::Tr("DESKTOP_SESSION does not name the GNOME session"));
    bool same = name == session;
    // Equality covers both forms. With DESKTOP_SESSION=gnome, "if-session gnome" compares true
    // with true and holds, while "unless-session gnome" compares true with false and fails.
    return Verdict(same == ifSession, os::TrFormat("the session is %s (DESKTOP_SESSION)", session));
}

// KConfig's words for a boolean.
std::optional<bool> KdeBoolean(const std::string& word) {
    for (const char* yes : {"true", "on", "yes", "1"})
        if (SameWord(word, yes))
            return true;
    for (const char* no : {"false", "off", "no", "0"})
        if (SameWord(word, no))
            return false;
    // Any other word, an empty one included, is left for the caller to judge: as the condition's
    // default it makes the condition unreadable, as a value in a file it gives way to that
    // default.
    return std::nullopt;
}

// The value of `key` in [`group`] of the KDE configuration file `path`, if it holds one.
// A key may carry a flag or a language ("Key[$i]", "Key[de]"): only the plain one counts.
std::optional<std::string> KdeValue(const std::string& path, const std::string& group,
                                    const std::string& key) {
    // A file that cannot be opened ends the loop at once and gives nothing, just as a file without
    // the key does.
    std::ifstream in(path);
    std::string line;
    bool inGroup = false;
    // Reading goes on to the end of the file, so when the key is set twice, even in two blocks of
    // the same group, the last one counts.
    std::optional<std::string> value;
    while (std::getline(in, line)) {
        std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        if (text[0] == '[') {
            inGroup = text == "[" + group + "]";
            continue;
        }
        size_t equals = text.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        // "Run[$i] = true" gives the name "Run[$i]", which is accepted for the key "Run";
        // "Run[de]" equals neither form and is passed over.
        std::string name = Trimmed(text.substr(0, equals));
        if (name == key || name == key + "[$i]")
            value = Trimmed(text.substr(equals + 1));
    }
    return value;
}

} // namespace

std::optional<std::string> UserConfigFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is treated as if it were unset, and HOME is used
    // instead.
    if (configHome && configHome[0] == '/')
        return std::string(configHome);
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    return std::string(home) + "/.config";
}

ConditionVerdict EvaluateGnomeCondition(const std::string& condition) {
    auto [kind, rest] = FirstWord(condition);
    if (SameWord(kind, "if-exists") && !rest.empty())
        return FileCondition(true, rest);
    if (SameWord(kind, "unless-exists") && !rest.empty())
        return FileCondition(false, rest);
    // An empty rest may be passed on here, since both readers refuse it themselves; "if-exists"
    // without a file falls through to the last return.
    if (SameWord(kind, "GSettings"))
        return SettingsCondition(rest);
    if (SameWord(kind, "GNOME3"))
        return SessionCondition(rest);
    return CannotTell(
        os::TrFormat("\"%s\" is not a condition this version knows", condition.c_str()));
}

ConditionVerdict EvaluateKdeCondition(const std::string& condition) {
    // With no limit on the pieces, a surplus colon shows in the count: "krc:General:Run:true"
    // gives 4, "krc:General:Run:true:x" gives 5 and is refused.
    std::unique_ptr<char*, decltype(&g_strfreev)> parts(g_strsplit(condition.c_str(), ":", -1),
                                                        &g_strfreev);
    if (g_strv_length(parts.get()) != KDE_CONDITION_PARTS)
        return CannotTell(
            os::TrFormat("\"%s\" is not of the form FILE:GROUP:KEY:DEFAULT", condition.c_str()));
    std::string file = parts.get()[0], group = parts.get()[1], key = parts.get()[2];
    std::optional<bool> fallback = KdeBoolean(parts.get()[3]);
    // The file is a bare name looked up in each folder; a slash would let it point outside them.
    if (file.empty() || file.find('/') != std::string::npos || key.empty() || !fallback)
        return CannotTell(
            os::TrFormat("\"%s\" is not of the form FILE:GROUP:KEY:DEFAULT", condition.c_str()));
    // The user's file first, then the system's in their order: the first that sets it wins.
    std::vector<std::string> folders;
    if (std::optional<std::string> own = UserConfigFolder())
        folders.push_back(*own);
    for (const std::string& system : SystemConfigFolders())
        folders.push_back(system);
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + file;
        std::optional<std::string> value = KdeValue(path, group, key);
        if (!value)
            continue;
        // A key that is present ends the search even when its value is no boolean. With
        // "Run=maybe" in the user's file and a default of true, the condition holds whatever the
        // system's files say.
        std::optional<bool> set = KdeBoolean(*value);
        bool holds = set.value_or(*fallback);
        return Verdict(holds, os::TrFormat("%s of [%s] in %s is %s", key.c_str(), group.c_str(),
                                           path.c_str(), holds ? "true" : "false"));
    }
    return Verdict(*fallback,
                   os::TrFormat("%s of [%s] is not set in %s, so %s", key.c_str(), group.c_str(),
                                file.c_str(), *fallback ? "true" : "false"));
}
