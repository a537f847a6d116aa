#include "desktop/ExecLine.h"

#include <glib.h>

#include "core/Translation.h"
#include "desktop/GObjectPointer.h"
#include "launch/CommandLine.h"

namespace {

// The desktop's launchers look the program up in PATH; the shell would run a builtin or
// reserved word of that name itself, with the entry's words as its own script ("eval ...").
// Such a program word becomes the installed program's path, or the line is refused.
void TakeProgramFromPath(ExecArguments& result) {
    std::string& program = result.words[0];
    if (program.empty()) {
        result.words.clear();
        result.error = os::Tr("the program is empty");
        return;
    }
    if (!IsShellOwnName(program))
        return;
    GCharPointer found(g_find_program_in_path(program.c_str()));
    if (found) {
        program = found.get();
        return;
    }
    result.error = os::TrFormat("its program '%s' is a command of the shell, not an installed "
                                "program",
                                program.c_str());
    result.words.clear();
}

} // namespace

std::string RemoveFieldCodes(const std::string& exec) {
    return ExpandFieldCodes(exec, FieldCodeValues{});
}

std::string ExpandFieldCodes(const std::string& exec, const FieldCodeValues& values) {
    auto quoted = [](const std::string& value) {
        GCharPointer text(g_shell_quote(value.c_str()));
        return std::string(text.get());
    };
    std::string out;
    out.reserve(exec.size());
    for (size_t i = 0; i < exec.size(); ++i) {
        // A '%' that ends the line is no code: it stays.
        if (exec[i] != '%' || i + 1 == exec.size()) {
            out += exec[i];
            continue;
        }
        // Every other code, the deprecated ones too, stands for what a launch without files
        // leaves out.
        switch (exec[++i]) {
        case '%':
            out += '%';
            break;
        case 'i':
            if (!values.icon.empty())
                out += "--icon " + quoted(values.icon);
            break;
        case 'c':
            if (!values.name.empty())
                out += quoted(values.name);
            break;
        case 'k':
            if (!values.file.empty())
                out += quoted(values.file);
            break;
        default:
            break;
        }
    }
    return out;
}

ExecArguments SplitExecLine(const std::string& exec) {
    ExecArguments result;
    gint count = 0;
    gchar** argv = nullptr;
    GError* error = nullptr;
    if (!g_shell_parse_argv(RemoveFieldCodes(exec).c_str(), &count, &argv, &error)) {
        result.error = error ? error->message : os::Tr("the Exec line cannot be read");
        g_clear_error(&error);
        return result;
    }
    for (gint i = 0; i < count; ++i)
        result.words.emplace_back(argv[i]);
    g_strfreev(argv);
    TakeProgramFromPath(result);
    return result;
}

LaunchEntry LaunchEntryFromWords(const std::string& name, const std::vector<std::string>& words) {
    if (words.empty())
        return LaunchEntry{name, "", ""};
    std::vector<std::string> arguments(words.begin() + 1, words.end());
    return LaunchEntry{name, words[0], ShellQuoteWords(arguments)};
}
