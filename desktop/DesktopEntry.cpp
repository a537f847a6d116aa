/*
 * Finds desktop entries through GIO, by desktop ID or by file path, and describes each as an
 * application with its names, icon, Exec line and a launch entry built from that line. A single
 * lookup and the list of installed applications go through the same description step, so both
 * apply the same tests to the Exec line. A lookup gives either an application or a text saying why
 * there is none. Strings from GIO are copied on the way, so results outlive the GIO objects.
 */
#include "desktop/DesktopEntry.h"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <cstring>

#include "core/Translation.h"
#include "desktop/ExecLine.h"
#include "desktop/GObjectPointer.h"

namespace {

// GIO's getters return null for a value the entry lacks, and a std::string must not be built from
// null.
std::string Text(const char* text) {
    return text ? text : "";
}

std::string IconName(GAppInfo* info) {
    GIcon* icon = g_app_info_get_icon(info);
    if (!icon)
        return "";
    // The icon still belongs to the application info and is not released here, but its text form
    // is a new string that has to be freed. An icon that has no text form gives null, which
    // becomes empty.
    GCharPointer text(g_icon_to_string(icon));
    return Text(text.get());
}

// GIO gives a file read by its path the file's name as its ID, wherever it lies: only an
// entry that its ID finds again (one of the installed applications, not a loose file or an
// autostart entry, nor one that another folder's entry of that name hides) keeps it.
bool IsFoundByItsId(const Application& application) {
    if (!IsDesktopId(application.id))
        return false;
    GObjectPointer<GDesktopAppInfo> found(g_desktop_app_info_new(application.id.c_str()));
    // Finding some entry is not enough: the ID of an autostart entry may lead to the installed
    // application of the same name, whose path differs.
    return found && Text(g_desktop_app_info_get_filename(found.get())) == application.file;
}

ApplicationLookup Describe(GDesktopAppInfo* desktop) {
    GAppInfo* info = G_APP_INFO(desktop);
    Application application;
    application.id = Text(g_app_info_get_id(info));
    application.file = Text(g_desktop_app_info_get_filename(desktop));
    application.name = Text(g_app_info_get_name(info));
    application.icon = IconName(info);
    application.exec = Text(g_app_info_get_commandline(info));
    if (application.exec.empty())
        return {std::nullopt,
                os::TrFormat("%s has no Exec line to start it by", application.file.c_str())};
    ExecArguments arguments = SplitExecLine(application.exec);
    // No words can mean a line that failed to split, which brings its own error, or one that held
    // no program.
    if (arguments.words.empty())
        return {
            std::nullopt,
            os::TrFormat("%s: its Exec line cannot be read (%s)", application.file.c_str(),
                         arguments.error.empty() ? os::Tr("no program") : arguments.error.c_str())};
    application.entry = LaunchEntryFromWords(application.name, arguments.words);
    // The path and parameter are what it starts when its entry is gone; while the entry is
    // there, it is started from it.
    if (IsFoundByItsId(application))
        application.entry.options.desktopId = application.id;
    return {std::move(application), ""};
}

std::string WithDesktopSuffix(const std::string& id) {
    const std::string suffix = ".desktop";
    // The length is tested first because the subtraction is unsigned: for the 3 letters of "app",
    // 3 - 8 would wrap round and compare would throw.
    bool hasSuffix = id.size() >= suffix.size() &&
                     id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0;
    return hasSuffix ? id : id + suffix;
}

} // namespace

bool NamesDesktopFile(const std::string& idOrFile) {
    // A name without a slash is taken as an ID even if such a file lies in the working directory;
    // "./app.desktop" is taken as a file.
    return idOrFile.find('/') != std::string::npos;
}

ApplicationLookup FindApplication(const std::string& idOrFile) {
    GObjectPointer<GDesktopAppInfo> desktop;
    if (NamesDesktopFile(idOrFile)) {
        desktop.reset(g_desktop_app_info_new_from_filename(idOrFile.c_str()));
        if (!desktop)
            return {std::nullopt,
                    os::TrFormat("%s is not the desktop entry of an application that can run "
                                 "here (missing, not Type=Application, or its TryExec or Exec "
                                 "program is not installed)",
                                 idOrFile.c_str())};
    } else {
        desktop.reset(g_desktop_app_info_new(WithDesktopSuffix(idOrFile).c_str()));
        if (!desktop)
            return {std::nullopt,
                    os::TrFormat("no installed application has the desktop ID '%s' (or its "
                                 "TryExec or Exec program is not installed)",
                                 idOrFile.c_str())};
    }
    return Describe(desktop.get());
}

std::vector<Application> InstalledApplications() {
    std::vector<Application> applications;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        GAppInfo* info = G_APP_INFO(item->data);
        if (G_IS_DESKTOP_APP_INFO(info) && g_app_info_should_show(info)) {
            // An entry whose Exec line is missing or unreadable is left out of the list, and its
            // error text is dropped.
            ApplicationLookup found = Describe(G_DESKTOP_APP_INFO(info));
            if (found.application)
                applications.push_back(std::move(*found.application));
        }
    }
    g_list_free_full(all, g_object_unref);
    // Collation keys let strcmp follow the locale's alphabetical order rather than byte values.
    // Applications with equal keys stay in the order GIO listed them.
    std::stable_sort(applications.begin(), applications.end(),
                     [](const Application& a, const Application& b) {
                         GCharPointer left(g_utf8_collate_key(a.name.c_str(), -1));
                         GCharPointer right(g_utf8_collate_key(b.name.c_str(), -1));
                         return std::strcmp(left.get(), right.get()) < 0;
                     });
    return applications;
}
