// import: replaces a list with the entries of a file in the form `dawnrun list` prints.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/Commands.h"
#include "cli/JsonInput.h"
#include "cli/ListEditing.h"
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

std::vector<LaunchEntry> EntriesFromJson(const std::string& text) {
    std::vector<LaunchEntry> entries;
    for (const JsonObject& object : ParseJsonObjects(text)) {
        std::string where = os::TrFormat("entry %zu: ", entries.size());
        auto key = object.find("key");
        if (key != object.end() && key->second != std::to_string(entries.size()))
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
        entries.push_back(std::move(entry));
    }
    return entries;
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

// The list becomes `entries`. An entry that stays where it was keeps what the file holds
// beyond its name, path and parameter (a start-up entry's options), which the text form does
// not carry. Returns whether anything changed.
bool ReplaceEntries(std::vector<StoredEntry>& stored, const std::vector<LaunchEntry>& entries) {
    bool changed = stored.size() != entries.size();
    std::vector<StoredEntry> replaced;
    replaced.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i < stored.size() && stored[i].Launch() == entries[i]) {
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
    std::vector<LaunchEntry> entries;
    try {
        entries = args.Has("--json") ? EntriesFromJson(text) : ParseListText(text);
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("%s: not a list as 'dawnrun list' prints it: %s; the list is "
                                    "left as it is",
                                    source == "-" ? os::Tr("standard input") : source.c_str(),
                                    error.what()));
    }
    CheckLength(kind, entries.size());
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& stored) {
        return ReplaceEntries(stored, entries);
    });
    return 0;
}
