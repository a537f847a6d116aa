// import: replaces a list with the entries of a file in the form `dawnrun list` prints.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/Commands.h"
#include "cli/JsonInput.h"
#include "cli/ListEditing.h"
#include "cli/OptionWords.h"
#include "core/Translation.h"
#include "launch/ListText.h"

namespace {

std::string ReadInput(const std::string& source) {
    std::ostringstream bytes;
    if (source == "-") {
        bytes << std::cin.rdbuf();
        return bytes.str();
    }
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw CliError(EXIT_REFUSED, source + ": " + std::strerror(errno));
    bytes << in.rdbuf();
    if (in.bad())
        throw CliError(EXIT_REFUSED, os::TrFormat("%s: cannot be read", source.c_str()));
    return bytes.str();
}

// The words `dawnrun add` would take for the "options" object of `dawnrun list --json`.
EntryOptions OptionsFromJson(const JsonObject& object, const std::string& where) {
    constexpr const char* PREFIX = "options.";
    std::vector<std::string> words;
    EntryOptions options;
    std::string onlyOn;
    for (const auto& [member, value] : object) {
        if (member.rfind(PREFIX, 0) != 0)
            continue;
        std::string name = member.substr(std::strlen(PREFIX));
        // list --json shows a wait's timeout even when it is the default; reading it back as
        // no timeout given keeps the entry as it was written.
        bool defaultTimeout = name == "timeout" && object.count("options.wait") &&
                              value == std::to_string(DEFAULT_WAIT_TIMEOUT_SECONDS);
        if (defaultTimeout)
            continue;
        if (name == "wait" || name == "timeout" || name == "restart" || name == DESKTOP_OPTION_NAME)
            words.insert(words.end(), {"--" + name, value});
        else if (name == "target" || name == "once")
            continue; // joined to their wait below; once is a flag
        else if (name.rfind("only-on.", 0) == 0)
            onlyOn += (onlyOn.empty() ? "" : ",") + value;
        else if (name.rfind("unknown.", 0) == 0)
            options.unknown.push_back(value);
        else
            throw ListTextError(where + os::TrFormat("unknown option '%s'", name.c_str()));
    }
    auto member = [&](const char* name) {
        auto found = object.find(std::string(PREFIX) + name);
        return found == object.end() ? std::string() : found->second;
    };
    auto wait = std::find(words.begin(), words.end(), "--wait");
    if (!member("target").empty() && wait != words.end())
        words.insert(wait + 2, member("target"));
    if (!onlyOn.empty())
        words.insert(words.end(), {"--only-on", onlyOn});
    if (member("once") == "true")
        words.push_back("--once");
    for (size_t at = 0; at < words.size();) {
        if (std::optional<std::string> error = ApplyOptionWords(options, words, at))
            throw ListTextError(where + *error);
    }
    return options;
}

// Every value of the entry's "options", one after the other (to look for NUL bytes in).
std::string OptionValues(const JsonObject& object) {
    std::string values;
    for (const auto& [member, value] : object) {
        if (member.rfind("options.", 0) == 0)
            values += value;
    }
    return values;
}

ParsedListText EntriesFromJson(const std::string& text) {
    ParsedListText parsed;
    for (const JsonObject& object : ParseJsonObjects(text)) {
        std::string where = os::TrFormat("entry %zu: ", parsed.entries.size());
        auto key = object.find("key");
        if (key != object.end() && key->second != std::to_string(parsed.entries.size()))
            throw ListTextError(where +
                                os::TrFormat("key '%s' out of sequence", key->second.c_str()));
        auto field = [&](const char* name) {
            auto found = object.find(name);
            return found == object.end() ? std::string() : found->second;
        };
        LaunchEntry entry{field("name"), field("path"), field("parameter")};
        if (entry.name.empty())
            throw ListTextError(where +
                                os::Tr("the name is empty (an empty name would end the list)"));
        if (std::optional<std::string> problem = NulByteProblem(entry, OptionValues(object)))
            throw ListTextError(where + *problem);
        entry.options = OptionsFromJson(object, where);
        parsed.entries.push_back(std::move(entry));
        parsed.optionsGiven.push_back(object.count("options") > 0);
    }
    return parsed;
}

void CheckLength(ListKind kind, size_t count) {
    if (kind == ListKind::QuickLaunch && count > size_t(QUICK_MENU_KEYS))
        throw CliError(EXIT_REFUSED, std::string(os::Tr("You can only add 10 programs.")) + " " +
                                         os::TrFormat("(the file holds %zu)", count));
    if (count > size_t(MAX_LIST_ENTRIES))
        throw CliError(
            EXIT_REFUSED,
            os::TrFormat("the file holds %zu entries; a list is read up to its first 1000", count));
}

// Whether the stored entry is the one imported: the same name, path and parameter, and the
// same options as `list` shows them, when the import gives options (a once entry's stored id,
// which `list` does not show, stays with it).
bool Stays(const LaunchEntry& stored, const LaunchEntry& imported, bool optionsGiven) {
    LaunchEntry three = stored;
    three.options = imported.options;
    return three == imported &&
           (!optionsGiven || OptionsJson(stored.options) == OptionsJson(imported.options));
}

// The list becomes `parsed`. An entry that stays where it was keeps what the file holds
// beyond its name, path and parameter (its options when the import gives none, and values no
// reader knows). Returns whether anything changed.
bool ReplaceEntries(std::vector<StoredEntry>& stored, const ParsedListText& parsed) {
    const std::vector<LaunchEntry>& entries = parsed.entries;
    bool changed = stored.size() != entries.size();
    std::vector<StoredEntry> replaced;
    replaced.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i < stored.size() && Stays(stored[i].Launch(), entries[i], parsed.optionsGiven[i])) {
            replaced.push_back(std::move(stored[i]));
        } else {
            replaced.emplace_back(entries[i]);
            changed = true;
        }
    }
    stored = std::move(replaced);
    return changed;
}

} // namespace

int ImportCommand(const CommandLineArgs& args) {
    ListKind kind = ParseListKind(args, args.GetOperands()[0]);
    const std::string& source = args.GetOperands()[1];
    std::string text = ReadInput(source);
    ParsedListText parsed;
    try {
        parsed = args.Has("--json") ? EntriesFromJson(text) : ParseListTextLines(text);
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("%s: not a list as 'dawnrun list' prints it: %s; the list is "
                                    "left as it is",
                                    source == "-" ? os::Tr("standard input") : source.c_str(),
                                    error.what()));
    }
    CheckLength(kind, parsed.entries.size());
    if (kind == ListKind::QuickLaunch) {
        for (size_t i = 0; i < parsed.entries.size(); ++i) {
            if (parsed.entries[i].options.HasStartupOptions())
                throw CliError(EXIT_REFUSED,
                               os::TrFormat("entry %zu: options are for start-up entries only; "
                                            "the list is left as it is",
                                            i));
        }
    }
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& stored) {
        return ReplaceEntries(stored, parsed);
    });
    return 0;
}
