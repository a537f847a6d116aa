// dawnrun check names the list files it looked at: the one each list is read from and every
// system default, each said to be fine when nothing was found in it.
#include <gtest/gtest.h>

#include "CliRunner.h"
#include "desktop/DesktopWorld.h"
#include "launch/ListFile.h"

namespace {

// The files of one situation; an empty text: no such file.
struct CheckFiles {
    // Label of the case, added to each failed expectation, since all cases run in one loop.
    const char* what;
    // A path here may hold %H, because the home folder is not known until the case's world exists.
    std::vector<LaunchEntry> ownStartup;   // none: no file of the user's own
    std::string firstSystem, secondSystem; // startup.tsv of the two system folders
    bool ownQuick = false;
    // The lines are compared in this order, each ended by a newline; an empty list expects no
    // output at all.
    std::vector<std::string> lines; // the output expected: %H is HOME, %1 and %2 the folders
    int status = 0;
};

// Puts the folders of this world in place of the placeholders: with a home of /tmp/h, "%H/gone"
// becomes "/tmp/h/gone". Text without a placeholder comes back unchanged.
std::string Filled(std::string text, const DesktopWorld& world) {
    const std::pair<const char*, std::string> names[] = {
        {"%1", world.SystemConfig()}, {"%2", world.SecondSystemConfig()}, {"%H", world.home.path}};
    for (const auto& [name, value] : names) {
        // The search starts again from the front after each replacement, so a value must not
        // contain its own placeholder, or the loop would not end.
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, 2, value);
    }
    return text;
}

void WriteSystemList(const std::string& folder, const std::string& text) {
    // An empty text leaves the folder without a startup.tsv, which is a different situation from
    // an empty file.
    if (text.empty())
        return;
    std::filesystem::create_directories(folder + "/dawnrun");
    WriteFile(folder + "/dawnrun/startup.tsv", text);
}

TEST(CliCheck, NamesEachListFileItFoundFine) {
    // One entry as a tab-separated line: key 0, name, path and an empty last field. The program
    // has to exist, as check reports a missing one.
    const std::string fine = "0\tTrue\t/bin/true\t\n";
    const CheckFiles cases[] = {
        {"the user's own lists",
         {{"T", "/bin/true", ""}},
         "",
         "",
         true,
         {"startup: %H/Settings/Dawnrun/Dawnrun: fine",
          "quick: %H/Settings/Dawnrun/QuickLaunch: fine"}},
        {"system defaults behind the user's own list",
         {{"T", "/bin/true", ""}},
         fine,
         fine,
         false,
         {"startup: %H/Settings/Dawnrun/Dawnrun: fine",
          "startup: system default %1/dawnrun/startup.tsv: fine",
          "startup: system default %2/dawnrun/startup.tsv: fine"}},
        {"read from a system default",
         {},
         "",
         fine,
         false,
         {"startup: read from the system default %2/dawnrun/startup.tsv (the first edit writes "
          "%H/Settings/Dawnrun/Dawnrun)",
          "startup: system default %2/dawnrun/startup.tsv: fine"}},
        {"a broken entry in the user's list",
         {{"Gone", "%H/gone", ""}},
         fine,
         "",
         false,
         {"startup: system default %1/dawnrun/startup.tsv: fine",
          "startup key 0: Gone: %H/gone does not exist"},
         1},
        {"a broken entry in the system default read",
         {},
         "0\tGone\t/nonexistent/gone\t\n",
         fine,
         false,
         {"startup: read from the system default %1/dawnrun/startup.tsv (the first edit writes "
          "%H/Settings/Dawnrun/Dawnrun)",
          "startup: system default %2/dawnrun/startup.tsv: fine",
          "startup key 0: Gone: /nonexistent/gone does not exist"},
         1},
        {"a damaged system default",
         {{"T", "/bin/true", ""}},
         fine,
         "0\tA\t/a\t\n5\tB\t/b\t\n",
         false,
         {"startup: %H/Settings/Dawnrun/Dawnrun: fine",
          "startup: system default %1/dawnrun/startup.tsv: fine",
          "startup: damaged system default %2/dawnrun/startup.tsv: line 2: key '5' where 1 comes "
          "next (keys count up from 0)"},
         1},
        {"no list files at all", {}, "", "", false, {}},
    };
    // Each case builds its own world, and the placeholders can be filled only once it is there.
    for (const CheckFiles& c : cases) {
        DesktopWorld world;
        if (!c.ownStartup.empty()) {
            // The table is const and its paths still hold placeholders, so a copy is filled and
            // saved.
            std::vector<LaunchEntry> entries = c.ownStartup;
            for (LaunchEntry& entry : entries)
                entry.path = Filled(entry.path.str(), world);
            SaveList(ListKind::Startup, entries);
        }
        // Without this file check is expected to print no "quick:" line.
        if (c.ownQuick)
            SaveList(ListKind::QuickLaunch, {{"Q", "/bin/true", ""}});
        WriteSystemList(world.SystemConfig(), c.firstSystem);
        WriteSystemList(world.SecondSystemConfig(), c.secondSystem);
        std::string expected;
        for (const std::string& line : c.lines)
            expected += Filled(line, world) + "\n";
        // The whole output is compared, so an extra, missing or reordered line fails the case.
        CliResult result = RunCli({"check"}, &world.home);
        EXPECT_EQ(result.out, expected) << c.what;
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
        // Programs reading the JSON get the problems only, as before.
        if (c.status == 0) {
            // The plain output may have "fine" lines here, but the JSON must be an empty array.
            // Cases with status 1 are not asked for JSON.
            EXPECT_EQ(RunCli({"check", "--json"}, &world.home).out, "[]\n") << c.what;
        }
    }
}

} // namespace
