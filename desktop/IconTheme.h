// Finding the file of a named icon, as the icon theme rules of the desktop say: the user's
// theme, the themes it inherits from, "hicolor", then the icon folders' own files and
// /usr/share/pixmaps; within a theme the folder whose Size, Scale and Type match, else the
// closest size. PNG and SVG files are taken (SVG only for scalable folders or as a last
// resort, as a theme's own folders decide).
//
// An IconTheme reads each index.theme once and lists each icon folder once, on first use,
// so looking up every installed application's icon costs one pass over the folders.
// Threading: one thread at a time (it caches without a lock); make one per thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The user's icon theme name from GTK's settings.ini (gtk-icon-theme-name, in
// $XDG_CONFIG_HOME/gtk-3.0, gtk-4.0, then those of $XDG_CONFIG_DIRS); empty when none says.
// A display's XSETTINGS value, when the caller has one, comes before it.
std::string ConfiguredIconThemeName(const std::string& fromXSettings = "");

// $XDG_DATA_HOME/icons, $HOME/.icons, each $XDG_DATA_DIRS folder + "/icons", then
// /usr/share/pixmaps: the base folders, most important first.
std::vector<std::string> IconBaseFolders();

class IconTheme {
public:
    // `theme` empty: only "hicolor" and the fallbacks. `baseFolders` as IconBaseFolders().
    IconTheme(const std::string& theme, std::vector<std::string> baseFolders);
    ~IconTheme();

    // The file of `icon` (a name such as "firefox", or an absolute path, taken as it is
    // when it exists) for `size` pixels at `scale`; nothing when no theme has it.
    std::optional<std::string> Find(const std::string& icon, int size, int scale = 1);

    // How many folders have been listed so far (each is listed at most once).
    size_t GetListedFolderCount() const { return listings.size(); }

private:
    struct Theme;
    struct Folder;
    const Theme* LoadTheme(const std::string& name);
    std::optional<std::string> FindInTheme(const std::string& name, const std::string& icon,
                                           int size, int scale, std::set<std::string>& visited);
    std::optional<std::string> FindInFolder(const std::string& path, const std::string& icon);
    const std::set<std::string>& Listing(const std::string& path);

    std::string userTheme;
    std::vector<std::string> baseFolders;
    std::map<std::string, std::unique_ptr<Theme>> themes; // null: no such theme
    std::map<std::string, std::set<std::string>> listings;
};
