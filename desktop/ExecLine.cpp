#include "desktop/ExecLine.h"

#include <glib.h>

#include "launch/CommandLine.h"

std::string RemoveFieldCodes(const std::string& exec) {
    std::string out;
    out.reserve(exec.size());
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '%') {
            out += exec[i];
            continue;
        }
        // Every code, the deprecated ones too, stands for what a launch without files leaves
        // out; only "%%" leaves something behind.
        if (i + 1 < exec.size() && exec[i + 1] == '%')
            out += '%';
        ++i;
    }
    return out;
}

ExecArguments SplitExecLine(const std::string& exec) {
    ExecArguments result;
    gint count = 0;
    gchar** argv = nullptr;
    GError* error = nullptr;
    if (!g_shell_parse_argv(RemoveFieldCodes(exec).c_str(), &count, &argv, &error)) {
        result.error = error ? error->message : "the Exec line cannot be read";
        g_clear_error(&error);
        return result;
    }
    for (gint i = 0; i < count; ++i)
        result.words.emplace_back(argv[i]);
    g_strfreev(argv);
    return result;
}

LaunchEntry LaunchEntryFromWords(const std::string& name, const std::vector<std::string>& words) {
    if (words.empty())
        return LaunchEntry{name, "", ""};
    std::vector<std::string> arguments(words.begin() + 1, words.end());
    return LaunchEntry{name, words[0], ShellQuoteWords(arguments)};
}
