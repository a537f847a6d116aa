// The list a quick launch starts from: every change of the list file or of its settings
// folder is seen by the next look, whether or not the look before was kept.
#include "launch/CheckedList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TestSupport.h"
#include "launch/JournalStream.h"

namespace {

// A list of one entry whose name says which list it is.
std::vector<LaunchEntry> ListNamed(const std::string& name) {
    return {{name, "/bin/true", "--list=" + name}};
}

std::string FirstName(const CheckedList::Look& look) {
    return look.list ? look.list->Get(0).name.str() : "(no list)";
}

// The clock of a look made long after every change: nothing is "too fresh to keep", so the
// kept look is what the next one compares with.
timespec LongAfter() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += 3600;
    return now;
}

constexpr uid_t ANOTHER_USER = 4242;

struct Change {
    const char* what;
    std::function<void(const TempHome&)> make;
    std::string expectedName; // the entry the next look starts, "(no list)" for none
    bool untrusted = false;   // the next look refuses the list
    bool needsRoot = false;   // gives a file to another user
};

std::vector<Change> Changes() {
    return {
        {"saved again",
         [](const TempHome&) { SaveList(ListKind::QuickLaunch, ListNamed("Bravo")); }, "Bravo"},
        {"removed", [](const TempHome& home) { unlink(home.Quick().c_str()); }, "(no list)"},
        {"made writable by others", [](const TempHome& home) { chmod(home.Quick().c_str(), 0666); },
         "(no list)", true},
        {"its folder made writable by others",
         [](const TempHome& home) { chmod(home.Folder().c_str(), 0777); }, "(no list)", true},
        {"its folder replaced by another one",
         [](const TempHome& home) {
             std::filesystem::rename(home.Folder(), home.Folder() + ".old");
             SaveList(ListKind::QuickLaunch, ListNamed("Bravo"));
         },
         "Bravo"},
        {"given to another user",
         [](const TempHome& home) {
             ASSERT_EQ(chown(home.Quick().c_str(), ANOTHER_USER, ANOTHER_USER), 0);
         },
         "(no list)", true, true},
        {"replaced by another user's file",
         [](const TempHome& home) {
             std::string theirs = home.Folder() + "/theirs";
             std::filesystem::copy_file(home.Quick(), theirs);
             ASSERT_EQ(chown(theirs.c_str(), ANOTHER_USER, ANOTHER_USER), 0);
             ASSERT_EQ(rename(theirs.c_str(), home.Quick().c_str()), 0);
         },
         "(no list)", true, true},
    };
}

TEST(CheckedList, EveryChangeIsSeenAtTheNextLookKeptOrNot) {
    for (bool keptLook : {false, true}) {
        for (const Change& change : Changes()) {
            SCOPED_TRACE(std::string(change.what) + (keptLook ? ", after a kept look" : ""));
            if (change.needsRoot && geteuid() != 0) {
                std::cout << "skipped '" << change.what
                          << "': only root can give a file to another user\n";
                continue;
            }
            TempHome home;
            SaveList(ListKind::QuickLaunch, ListNamed("Alpha"));
            CheckedList list(ListKind::QuickLaunch,
                             keptLook ? CheckedList::Clock(LongAfter) : CheckedList::Clock{});
            ASSERT_EQ(FirstName(list.Current()), "Alpha");
            ASSERT_EQ(FirstName(list.Current()), "Alpha"); // from the kept look, if kept
            change.make(home);
            const CheckedList::Look& look = list.Current();
            EXPECT_EQ(look.untrusted.has_value(), change.untrusted) << look.untrusted.value_or("");
            EXPECT_EQ(FirstName(look), change.expectedName);
        }
    }
}

// Written in place with the same size at once after a look, the file may keep every time
// the look saw (they tick in steps of the kernel's clock): such a look is not kept.
TEST(CheckedList, AListRewrittenInPlaceJustAfterALookIsReadAgain) {
    TempHome home;
    SaveList(ListKind::QuickLaunch, ListNamed("Bravo"));
    const std::string bravo = ReadFile(home.Quick());
    SaveList(ListKind::QuickLaunch, ListNamed("Alpha"));
    ASSERT_EQ(ReadFile(home.Quick()).size(), bravo.size());
    CheckedList list(ListKind::QuickLaunch);
    ASSERT_EQ(FirstName(list.Current()), "Alpha");
    {
        std::fstream inPlace(home.Quick(), std::ios::in | std::ios::out | std::ios::binary);
        inPlace.write(bravo.data(), std::streamsize(bravo.size()));
    }
    EXPECT_EQ(FirstName(list.Current()), "Bravo");
}

// A link's target can change while the link stays as it was.
TEST(CheckedList, AListReachedThroughALinkIsReadAtEveryLook) {
    TempHome home;
    SaveList(ListKind::QuickLaunch, ListNamed("Bravo"));
    const std::string bravo = ReadFile(home.Quick());
    SaveList(ListKind::QuickLaunch, ListNamed("Alpha"));
    const std::string target = home.path + "/elsewhere";
    std::filesystem::rename(home.Quick(), target);
    std::filesystem::create_symlink(target, home.Quick());
    CheckedList list(ListKind::QuickLaunch, LongAfter);
    ASSERT_EQ(FirstName(list.Current()), "Alpha");
    ASSERT_EQ(FirstName(list.Current()), "Alpha");
    WriteFile(target + ".new", bravo, 0600);
    std::filesystem::rename(target + ".new", target);
    EXPECT_EQ(FirstName(list.Current()), "Bravo");
}

// Each entry's start is made as the list is read, as a start at the click would plan it,
// and made anew when the list changes: a start never uses an old entry's plan.
TEST(CheckedList, EachEntryIsPreparedAsItsStartWouldPlanIt) {
    TempHome home;
    const std::vector<LaunchEntry> entries = {
        {"Plain", "/bin/true", "--one two"},
        {"Shell", "/bin/echo", "\"$HOME\" | cat"},
        {"Own name", "cd", "/"},
        {"No parameter", "true", ""},
    };
    SaveList(ListKind::QuickLaunch, entries);
    CheckedList list(ListKind::QuickLaunch, LongAfter);
    for (int look = 0; look < 2; ++look) { // the first look reads, the second is kept
        const std::vector<EntryStart>& starts = list.Current().starts;
        ASSERT_EQ(starts.size(), entries.size());
        for (const LaunchEntry& entry : entries) {
            SCOPED_TRACE(entry.name.str());
            const EntryStart* start = FindEntryStart(starts, entry);
            ASSERT_NE(start, nullptr);
            LaunchPlan plan = PlanLaunch(entry.path, entry.parameter);
            EXPECT_EQ(start->plan->argv, plan.argv);
            EXPECT_EQ(start->plan->shellLine, plan.shellLine);
            EXPECT_EQ(start->commandLine, BuildLaunchCommandLine(entry.path, entry.parameter));
            EXPECT_EQ(start->journalIdentifier.str(), JournalIdentifier(entry.name.str()));
        }
    }
    LaunchEntry changed = entries[0];
    changed.parameter = "--three";
    SaveList(ListKind::QuickLaunch, {changed});
    const std::vector<EntryStart>& starts = list.Current().starts;
    EXPECT_EQ(FindEntryStart(starts, entries[0]), nullptr);
    ASSERT_NE(FindEntryStart(starts, changed), nullptr);
    EXPECT_EQ(FindEntryStart(starts, changed)->plan->argv,
              PlanLaunch(changed.path, changed.parameter).argv);
}

TEST(CheckedList, AnotherHomeIsAnotherList) {
    TempHome first;
    SaveList(ListKind::QuickLaunch, ListNamed("Alpha"));
    CheckedList list(ListKind::QuickLaunch, LongAfter);
    ASSERT_EQ(FirstName(list.Current()), "Alpha");
    TempHome second;
    EXPECT_EQ(FirstName(list.Current()), "(no list)");
    SaveList(ListKind::QuickLaunch, ListNamed("Bravo"));
    EXPECT_EQ(FirstName(list.Current()), "Bravo");
}

} // namespace
