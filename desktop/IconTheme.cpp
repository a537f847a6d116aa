/*
 * Finds icon files by walking themes, with two caches behind the walk: parsed themes and folder
 * listings. Find tries the user's theme, then the fallback theme, then loose files in the base
 * folders; FindInTheme does the work for one theme and recurses into its parents, sharing one set
 * of visited names. Existence is checked against Listing's cached names instead of the disk, so
 * icons installed later in a folder already listed go unseen by that object. The free functions
 * supply the constructor's two inputs from the environment and GTK's settings.
 */
#include "desktop/IconTheme.h"

#include <dirent.h>
#include <glib.h>

#include <climits>
#include <cstdlib>

#include "desktop/GObjectPointer.h"
#include "launch/SystemDefaults.h"

namespace {

constexpr const char* THEME_GROUP = "Icon Theme";
constexpr const char* FALLBACK_THEME = "hicolor";
constexpr const char* PIXMAPS_FOLDER = "/usr/share/pixmaps";
constexpr int DEFAULT_THRESHOLD = 2;
// Preferred first, as the rules of icon themes list them (XPM is not read here).
const char* const EXTENSIONS[] = {".png", ".svg"};

// A missing key and an empty value both come back as an empty string, so callers cannot tell them
// apart.
std::string KeyString(GKeyFile* file, const char* group, const char* key) {
    gchar* value = g_key_file_get_string(file, group, key, nullptr);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

// The error is what marks a missing or unreadable number: GLib returns 0 in that case, which could
// also be a real value.
int KeyInt(GKeyFile* file, const char* group, const char* key, int fallback) {
    GError* error = nullptr;
    int value = g_key_file_get_integer(file, group, key, &error);
    if (error) {
        g_clear_error(&error);
        return fallback;
    }
    return value;
}

// Icon theme lists are separated by commas, not by the semicolons of GKeyFile's own lists.
std::vector<std::string> KeyList(GKeyFile* file, const char* group, const char* key) {
    std::vector<std::string> items;
    std::string value = KeyString(file, group, key);
    size_t start = 0;
    // Empty items are dropped: "a,,b" gives "a" and "b". An empty value passes once through the
    // loop with comma at 0, adds nothing and ends when start becomes 1.
    for (size_t comma; start <= value.size(); start = comma + 1) {
        comma = value.find(',', start);
        if (comma == std::string::npos)
            comma = value.size();
        if (comma > start)
            items.push_back(value.substr(start, comma - start));
    }
    return items;
}

std::string DataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and the folder under HOME is used instead.
    if (dataHome && dataHome[0] == '/')
        return dataHome;
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.local/share" : "";
}

std::vector<std::string> DataFolders() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    return AbsoluteFolders(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
}

std::string SettingsIniTheme(const std::string& folder) {
    // Both files of one folder are tried before the caller moves to the next folder, so a user's
    // gtk-4.0 setting beats a system gtk-3.0 one. A file that cannot be loaded is passed over.
    for (const char* version : {"/gtk-3.0/settings.ini", "/gtk-4.0/settings.ini"}) {
        KeyFilePointer file(g_key_file_new());
        std::string path = folder + version;
        if (g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) {
            std::string theme = KeyString(file.get(), "Settings", "gtk-icon-theme-name");
            if (!theme.empty())
                return theme;
        }
    }
    return "";
}

bool HasIconExtension(const std::string& icon) {
    for (const char* extension : EXTENSIONS) {
        if (icon.ends_with(extension))
            return true;
    }
    // XPM files are never looked for, but the ending is still recognised so that "firefox.xpm" can
    // be found as firefox.png or firefox.svg.
    return icon.ends_with(".xpm");
}

} // namespace

std::string ConfiguredIconThemeName(const std::string& fromXSettings) {
    if (!fromXSettings.empty())
        return fromXSettings;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string own = configHome && configHome[0] == '/' ? std::string(configHome)
                      : home && *home                    ? std::string(home) + "/.config"
                                                         : "";
    std::vector<std::string> folders;
    if (!own.empty())
        folders.push_back(own);
    for (const std::string& folder : SystemConfigFolders())
        folders.push_back(folder);
    for (const std::string& folder : folders) {
        std::string theme = SettingsIniTheme(folder);
        if (!theme.empty())
            return theme;
    }
    return "";
}

std::vector<std::string> IconBaseFolders() {
    std::vector<std::string> folders;
    if (std::string dataHome = DataHome(); !dataHome.empty())
        folders.push_back(dataHome + "/icons");
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.icons");
    for (const std::string& folder : DataFolders())
        folders.push_back(folder + "/icons");
    folders.push_back(PIXMAPS_FOLDER);
    return folders;
}

// One entry of a theme's Directories (or ScaledDirectories) with its index.theme keys.
struct IconTheme::Folder {
    std::string name;
    int size = 0, scale = 1, minSize = 0, maxSize = 0, threshold = DEFAULT_THRESHOLD;
    enum class Type { Fixed, Scalable, Threshold } type = Type::Threshold;

    // Both sizes are in unscaled pixels and the scale must be equal. A Threshold folder of size 48
    // with threshold 2 matches 46 to 50.
    bool MatchesSize(int wanted, int wantedScale) const {
        if (scale != wantedScale)
            return false;
        switch (type) {
        case Type::Fixed:
            return size == wanted;
        case Type::Scalable:
            return minSize <= wanted && wanted <= maxSize;
        case Type::Threshold:
            return size - threshold <= wanted && wanted <= size + threshold;
        }
        return false;
    }
    // In device pixels, as the rules compare folders of other scales.
    int SizeDistance(int wanted, int wantedScale) const {
        int want = wanted * wantedScale;
        switch (type) {
        case Type::Fixed:
            return std::abs(size * scale - want);
        case Type::Scalable:
            if (want < minSize * scale)
                return minSize * scale - want;
            if (want > maxSize * scale)
                return want - maxSize * scale;
            return 0;
        case Type::Threshold:
            if (want < (size - threshold) * scale)
                return minSize * scale - want;
            if (want > (size + threshold) * scale)
                return want - maxSize * scale;
            return 0;
        }
        return INT_MAX;
    }
};

// Roots keep the order of the base folders, and folders that of index.theme; FindInTheme relies on
// both to settle ties.
struct IconTheme::Theme {
    std::vector<std::string> roots; // the theme's folder in every base folder that has it
    std::vector<Folder> folders;
    std::vector<std::string> parents;
};

// Reads nothing from disk; themes and folders are loaded when a lookup first needs them.
IconTheme::IconTheme(const std::string& theme, std::vector<std::string> baseFolders)
    : userTheme(theme), baseFolders(std::move(baseFolders)) {}

// Defined here because destroying the map of themes needs the complete Theme type, which the
// header only declares.
IconTheme::~IconTheme() = default;

const std::set<std::string>& IconTheme::Listing(const std::string& path) {
    auto found = listings.find(path);
    if (found != listings.end())
        return found->second;
    // The entry is created before the folder is opened, so a missing or unreadable folder is
    // remembered as empty and not tried again. References into a std::map survive later
    // insertions, so callers may hold the result while other folders are listed.
    std::set<std::string>& names = listings[path];
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* item = readdir(dir))
            names.insert(item->d_name);
        closedir(dir);
    }
    return names;
}

const IconTheme::Theme* IconTheme::LoadTheme(const std::string& name) {
    auto found = themes.find(name);
    if (found != themes.end())
        return found->second.get();
    // Creates a null entry at once; if no index.theme turns up it stays null, and later calls
    // return that without searching again.
    std::unique_ptr<Theme>& slot = themes[name];
    KeyFilePointer index;
    auto theme = std::make_unique<Theme>();
    for (const std::string& base : baseFolders) {
        if (!Listing(base).count(name))
            continue;
        // Each base folder that has the theme becomes a root, even without an index.theme of its
        // own, so a user's folder can add icons to a system theme. Only the first index that loads
        // is used.
        theme->roots.push_back(base + "/" + name);
        KeyFilePointer file(g_key_file_new());
        std::string path = base + "/" + name + "/index.theme";
        if (!index && g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr))
            index = std::move(file);
    }
    if (!index)
        return nullptr; // a theme is the folder with an index.theme
    std::vector<std::string> names = KeyList(index.get(), THEME_GROUP, "Directories");
    for (const std::string& scaled : KeyList(index.get(), THEME_GROUP, "ScaledDirectories"))
        names.push_back(scaled);
    for (const std::string& folderName : names) {
        const char* group = folderName.c_str();
        Folder folder;
        folder.name = folderName;
        folder.size = KeyInt(index.get(), group, "Size", 0);
        // Also drops a listed folder that has no group of its own in the index, since its Size
        // then reads as 0.
        if (folder.size <= 0)
            continue; // Size is required
        folder.scale = KeyInt(index.get(), group, "Scale", 1);
        // MinSize and MaxSize default to Size, so a Scalable folder that gives neither matches
        // that one size.
        folder.minSize = KeyInt(index.get(), group, "MinSize", folder.size);
        folder.maxSize = KeyInt(index.get(), group, "MaxSize", folder.size);
        folder.threshold = KeyInt(index.get(), group, "Threshold", DEFAULT_THRESHOLD);
        std::string type = KeyString(index.get(), group, "Type");
        // A missing or unknown Type counts as Threshold.
        folder.type = type == "Fixed"      ? Folder::Type::Fixed
                      : type == "Scalable" ? Folder::Type::Scalable
                                           : Folder::Type::Threshold;
        theme->folders.push_back(folder);
    }
    theme->parents = KeyList(index.get(), THEME_GROUP, "Inherits");
    slot = std::move(theme);
    return slot.get();
}

// The order of EXTENSIONS makes a PNG win over an SVG of the same name in the same folder.
std::optional<std::string> IconTheme::FindInFolder(const std::string& path,
                                                   const std::string& icon) {
    const std::set<std::string>& names = Listing(path);
    for (const char* extension : EXTENSIONS) {
        if (names.count(icon + extension))
            return path + "/" + icon + extension;
    }
    return std::nullopt;
}

std::optional<std::string> IconTheme::FindInTheme(const std::string& name, const std::string& icon,
                                                  int size, int scale,
                                                  std::set<std::string>& visited) {
    // The set is shared by the whole search, so a theme reached through two parents is searched
    // once, and the fallback theme is not searched again if the user's theme already inherited it.
    if (!visited.insert(name).second)
        return std::nullopt; // inheritance loops end here
    const Theme* theme = LoadTheme(name);
    if (!theme)
        return std::nullopt;
    // 1. A folder that matches the size and scale.
    for (const Folder& folder : theme->folders) {
        if (!folder.MatchesSize(size, scale))
            continue;
        for (const std::string& root : theme->roots) {
            if (auto file = FindInFolder(root + "/" + folder.name, icon))
                return file;
        }
    }
    // 2. Else the closest size the theme has.
    std::optional<std::string> closest;
    int best = INT_MAX;
    for (const Folder& folder : theme->folders) {
        int distance = folder.SizeDistance(size, scale);
        // On equal distances the folder listed first stays. Testing this before the file lookup
        // also spares listing folders that could not win.
        if (distance >= best)
            continue;
        for (const std::string& root : theme->roots) {
            if (auto file = FindInFolder(root + "/" + folder.name, icon)) {
                closest = file;
                best = distance;
                break;
            }
        }
    }
    // A poor fit in this theme is preferred to an exact size in a parent, which keeps the look of
    // the chosen theme.
    if (closest)
        return closest;
    // 3. Else the themes it inherits from, in their order.
    for (const std::string& parent : theme->parents) {
        if (auto file = FindInTheme(parent, icon, size, scale, visited))
            return file;
    }
    return std::nullopt;
}

std::optional<std::string> IconTheme::Find(const std::string& icon, int size, int scale) {
    if (icon.empty())
        return std::nullopt;
    // An absolute path bypasses themes, size and extension handling; it either is a regular file
    // or gives nothing.
    if (icon[0] == '/')
        return g_file_test(icon.c_str(), G_FILE_TEST_IS_REGULAR) ? std::optional(icon)
                                                                 : std::nullopt;
    // Names are written without extension, but some entries carry one anyway.
    std::string name = HasIconExtension(icon) ? icon.substr(0, icon.rfind('.')) : icon;
    // One set for both theme searches below, so the second skips what the first has covered.
    std::set<std::string> visited;
    if (!userTheme.empty()) {
        if (auto file = FindInTheme(userTheme, name, size, scale, visited))
            return file;
    }
    if (auto file = FindInTheme(FALLBACK_THEME, name, size, scale, visited))
        return file;
    // Files lying directly in a base folder have no size information, so the first one found is
    // taken whatever size was asked for.
    for (const std::string& base : baseFolders) {
        if (auto file = FindInFolder(base, name))
            return file;
    }
    return std::nullopt;
}
