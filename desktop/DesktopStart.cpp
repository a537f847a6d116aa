/*
 * Turns a desktop ID into a DesktopStartPlan and starts nothing itself. PlanApplicationStart looks
 * the entry up and hands it to PlanFor, which gathers an optional bus address and an argument
 * vector. The Exec line is expanded first, split second and given its terminal prefix last; a
 * failed split or a missing terminal ends in a plan that says why. The functions share no state,
 * so each plan rests on the entry read in that call.
 */
#include "desktop/DesktopStart.h"

#include <gio/gdesktopappinfo.h>

#include "core/Translation.h"
#include "desktop/ExecLine.h"
#include "desktop/GObjectPointer.h"
#include "desktop/TerminalCommand.h"

namespace {

constexpr const char* LAUNCHED_FILE_VARIABLE = "GIO_LAUNCHED_DESKTOP_FILE";

// Takes over a string GLib allocated and frees it on return; null, as for a missing key, becomes
// the empty string.
std::string Text(gchar* owned) {
    GCharPointer text(owned);
    return text ? text.get() : "";
}

// The Icon key as the launcher hands it on: a theme name loses the file suffix that entries
// often give it by mistake; a path stays whole.
std::string LauncherIconName(GDesktopAppInfo* desktop) {
    std::string icon = Text(g_desktop_app_info_get_locale_string(desktop, "Icon"));
    if (icon.empty() || icon[0] == '/')
        return icon;
    // Only three image suffixes go, since a theme name may hold dots of its own: "editor.png"
    // becomes "editor", while "org.example.Editor" stays whole.
    size_t dot = icon.rfind('.');
    if (dot != std::string::npos) {
        std::string suffix = icon.substr(dot);
        if (suffix == ".png" || suffix == ".xpm" || suffix == ".svg")
            icon.erase(dot);
    }
    return icon;
}

DesktopStartPlan Refused(std::string why) {
    DesktopStartPlan plan;
    plan.outcome = DesktopStartPlan::Outcome::CannotStart;
    plan.problem = std::move(why);
    return plan;
}

std::optional<std::vector<std::string>> ExecWords(const std::string& line, std::string& error) {
    gint count = 0;
    gchar** argv = nullptr;
    GError* failure = nullptr;
    // GLib also reports a failure for a line with no words, so a successful split has at least
    // one, the program.
    if (!g_shell_parse_argv(line.c_str(), &count, &argv, &failure)) {
        error = failure ? failure->message : os::Tr("the Exec line cannot be read");
        g_clear_error(&failure);
        return std::nullopt;
    }
    std::vector<std::string> words(argv, argv + count);
    g_strfreev(argv);
    return words;
}

DesktopStartPlan PlanFor(GDesktopAppInfo* desktop, const std::string& desktopId) {
    GAppInfo* info = G_APP_INFO(desktop);
    FieldCodeValues values{
        LauncherIconName(desktop), g_app_info_get_name(info),
        g_desktop_app_info_get_filename(desktop) ? g_desktop_app_info_get_filename(desktop) : ""};
    std::optional<ApplicationBusAddress> activation;
    if (g_desktop_app_info_get_boolean(desktop, "DBusActivatable"))
        activation = BusAddressOf(desktopId);
    const char* exec = g_app_info_get_commandline(info);
    // An entry with a bus address can do without an Exec line; its plan then has no argv to fall
    // back on.
    if ((!exec || !*exec) && activation) {
        DesktopStartPlan plan;
        plan.outcome = DesktopStartPlan::Outcome::Start;
        plan.activation = activation;
        return plan;
    }
    if (!exec || !*exec)
        return Refused(os::Tr("its desktop entry has no Exec line to start it by"));
    std::string error;
    // Expansion comes before splitting because the values are quoted for this split: with the name
    // Text Editor, "edit %c" becomes "edit 'Text Editor'" and gives two words.
    std::optional<std::vector<std::string>> words =
        ExecWords(ExpandFieldCodes(exec, values), error);
    if (!words)
        return Refused(os::TrFormat("its Exec line cannot be read (%s)", error.c_str()));
    if (g_desktop_app_info_get_boolean(desktop, "Terminal")) {
        std::optional<std::vector<std::string>> terminal = TerminalPrefix();
        if (!terminal)
            return Refused(os::Tr("it runs in a terminal, and no terminal is installed "
                                  "(xdg-terminal-exec, $TERMINAL, x-terminal-emulator, foot, "
                                  "alacritty, kitty, gnome-terminal, konsole, xfce4-terminal or "
                                  "xterm)"));
        // The terminal's words go in front: {"xterm", "-e"} and {"top"} give xterm -e top.
        words->insert(words->begin(), terminal->begin(), terminal->end());
    }
    DesktopStartPlan plan;
    plan.outcome = DesktopStartPlan::Outcome::Start;
    plan.activation = activation;
    plan.request.argv.assign(words->begin(), words->end());
    plan.request.workingFolder = Text(g_desktop_app_info_get_string(desktop, "Path"));
    if (!values.file.empty())
        plan.request.setEnvironment.emplace_back(std::string(LAUNCHED_FILE_VARIABLE) + "=" +
                                                 values.file);
    return plan;
}

} // namespace

DesktopStartPlan PlanApplicationStart(const std::string& desktopId) {
    GObjectPointer<GDesktopAppInfo> desktop(g_desktop_app_info_new(desktopId.c_str()));
    if (!desktop) {
        // The outcome keeps its default here, which callers read as EntryGone.
        DesktopStartPlan plan;
        plan.problem =
            os::TrFormat("no installed application has the desktop ID %s now", desktopId.c_str());
        return plan;
    }
    return PlanFor(desktop.get(), desktopId);
}
