// Entry options: how they are stored beside the three values, read back, set from words,
// and judged by `check`.
#include "launch/EntryOptions.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launch/ListFile.h"
#include "storage/File.h"
#include "storage/Settings.h"

namespace {

// Applies the words one option after another to default options, as a command line would.
// ApplyOptionWords moves `at` past the option and the values it took; the loop has no step of its
// own, so it ends only because each successful call moves on.
EntryOptions FromWords(std::vector<std::string> words) {
    EntryOptions options;
    for (size_t at = 0; at < words.size();) {
        std::optional<std::string> error = ApplyOptionWords(options, words, at);
        // `*error` is evaluated only when the expectation fails, so an empty optional is not
        // dereferenced here.
        EXPECT_FALSE(error) << *error;
        // After an error `at` may still point at the bad word, and going on could repeat it
        // forever.
        if (error)
            break;
    }
    return options;
}

// Checks both directions for each case: the words must give the stored strings, and the stored
// strings must read back as equal options. The two leading dashes may be left out, as the "wait"
// and "desktop" words show.
TEST(EntryOptions, StoredValuesReadBackAsTheSameOptions) {
    struct Case {
        std::vector<std::string> words;
        std::vector<os::String> stored;
    } cases[] = {
        {{"--wait", "window", "--timeout", "20"}, {"wait window", "timeout 20"}},
        {{"wait", "bus", "org.kde.StatusNotifierWatcher"},
         {"wait bus org.kde.StatusNotifierWatcher"}},
        {{"--wait", "path", "/run/user/1000/my socket"}, {"wait path /run/user/1000/my socket"}},
        {{"--wait", "online", "--only-on", "x11,GNOME:KDE"},
         {"wait online", "only-on x11 GNOME KDE"}},
        {{"--wait", "exit", "--restart", "on-failure"}, {"wait exit", "restart on-failure"}},
        // The last of two waits is the one kept.
        {{"--wait", "window", "--wait", "exit"}, {"wait exit"}},
        {{"--desktop", "org.example.App.desktop"}, {"desktop org.example.App.desktop"}},
        {{"--restart", "on-failure", "desktop", "kde4-kate.desktop"},
         {"restart on-failure", "desktop kde4-kate.desktop"}},
    };
    for (const Case& c : cases) {
        EntryOptions options = FromWords(c.words);
        // For example, "x11,GNOME:KDE" is split at the comma and the colon and stored as the
        // single string "only-on x11 GNOME KDE". The label uses `words[1]`, so a case needs at
        // least two words.
        EXPECT_EQ(StoreOptions(options), c.stored) << c.words[1];
        EXPECT_EQ(ReadOptions(c.stored), options) << c.words[1];
    }
}

// The id is made when the option is first set. Setting the option again must keep it, while
// separate options get an id of their own.
TEST(EntryOptions, OnceGetsAnIdThatSetAgainKeeps) {
    EntryOptions options = FromWords({"--once"});
    ASSERT_EQ(options.onceId.size(), 16u);
    os::String id = options.onceId;
    std::vector<std::string> again{"once"};
    size_t at = 0;
    // The options already hold an id at this point, and the word comes without its dashes this
    // time.
    ApplyOptionWords(options, again, at);
    EXPECT_EQ(options.onceId, id);
    EXPECT_NE(FromWords({"--once"}).onceId, id);
}

// A stored string that cannot be understood goes into `unknown` instead of being dropped, so
// loading and saving a list does not lose it.
TEST(EntryOptions, ValuesThisVersionDoesNotKnowAreKeptAsTheyAre) {
    // A desktop ID must name a desktop entry: one with a path, a blank or no suffix is not.
    std::vector<os::String> stored{"wait window",         "nice 10",        "wait teleport",
                                   "timeout 0",           "restart always", "desktop ../x.desktop",
                                   "desktop a b.desktop", "desktop firefox"};
    EntryOptions options = ReadOptions(stored);
    // "wait teleport" comes later in the list but does not displace the wait that was understood.
    EXPECT_EQ(options.wait, WaitKind::Window);
    EXPECT_EQ(options.desktopId, "");
    // The unknown strings keep their order. A known option with a bad value, such as "timeout 0",
    // is kept whole here as well.
    EXPECT_EQ(options.unknown, (std::vector<os::String>{"nice 10", "wait teleport", "timeout 0",
                                                        "restart always", "desktop ../x.desktop",
                                                        "desktop a b.desktop", "desktop firefox"}));
    // The one understood string stands first and the unknown ones follow, so storing must give
    // back the same list in the same order.
    EXPECT_EQ(StoreOptions(options), stored);
}

// Each case is tried on fresh options. The timeout cases sit just outside both ends of the range:
// 0 is below 1, and 86401 is one more than 86400.
TEST(EntryOptions, BadWordsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--wait"}, "--wait needs window"},
        {{"--wait", "tray"}, "unknown wait 'tray'"},
        {{"--wait", "bus"}, "--wait bus needs a bus name"},
        {{"--wait", "path", ""}, "--wait path needs a path"},
        {{"--wait", "path", "/a\nb"}, "a wait target cannot hold a line break"},
        {{"--timeout", "0"}, "--timeout takes whole seconds from 1 to 86400, not '0'"},
        {{"--timeout", "86401"}, "--timeout takes whole seconds from 1 to 86400"},
        {{"--timeout", "5s"}, "--timeout takes whole seconds"},
        {{"--only-on", ",:"}, "--only-on needs at least one"},
        {{"--restart", "always"}, "--restart takes on-failure"},
        {{"--nice", "3"}, "unknown option '--nice'"},
        {{"--desktop"}, "--desktop takes a desktop ID"},
        {{"--desktop", "/usr/share/applications/x.desktop"}, "--desktop takes a desktop ID"},
    };
    for (const Case& c : cases) {
        EntryOptions options;
        size_t at = 0;
        std::optional<std::string> error = ApplyOptionWords(options, c.words, at);
        // Must stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE(error) << c.error;
        // `rfind(text, 0) == 0` means "starts with", so a case needs to give only the beginning of
        // the message.
        EXPECT_EQ(error->rfind(c.error, 0), 0u) << *error;
        EXPECT_EQ(options, EntryOptions{}) << c.error << ": a bad option changes nothing";
    }
}

// Options can be removed by name with or without the dashes; a result that tests false means it
// worked.
TEST(EntryOptions, RemovingAnOptionLeavesTheOthers) {
    EntryOptions options = FromWords({"--wait", "bus", "org.a.B", "--timeout", "5", "--once"});
    EXPECT_FALSE(RemoveOption(options, "wait"));
    EXPECT_FALSE(RemoveOption(options, "--once"));
    // Removing the wait takes its kind and its bus name together, and the timeout stays although
    // no wait is left to use it.
    EXPECT_EQ(StoreOptions(options), std::vector<os::String>{"timeout 5"});
    // A name that is no option is reported to the caller.
    EXPECT_TRUE(RemoveOption(options, "colour"));
}

TEST(EntryOptions, BusNamesFollowTheBusRules) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"org.kde.StatusNotifierWatcher", true},
        {"org.freedesktop.Notifications", true},
        {"a.b", true},
        {"com.example.my-app_2", true},
        {"org", false},
        {"org..kde", false},
        {".org.kde", false},
        {"org.kde.", false},
        {"org.1kde", false},
        {":1.42", false},
        {"org.kde.Wat\xc3\xa9", false},
        {"org.k'de", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWellKnownBusName(c.name), c.valid) << c.name;
    // "a." and 254 letters make 256 characters, one more than the 255 a bus name may have. The
    // form is otherwise valid, so only the length can fail it.
    EXPECT_FALSE(IsWellKnownBusName("a." + std::string(254, 'b')));
}

// These options are all accepted when set; the problems are found only when OptionProblems looks
// at them together with where the list is used.
TEST(EntryOptions, CheckFlagsOptionsThatCanNeverHold) {
    struct Case {
        std::vector<std::string> words;
        // Passed on to OptionProblems: the same "--wait window" is a problem when this is true and
        // none when it is false.
        bool headless;
        std::vector<std::string> problems; // the start of each
    } cases[] = {
        {{"--wait", "bus", "tray"}, false, {"wait bus tray: not a bus name"}},
        {{"--wait", "path", "run/socket"}, false, {"wait path run/socket: a relative path"}},
        {{"--wait", "window"}, true, {"wait window: no window appears"}},
        {{"--wait", "window"}, false, {}},
        {{"--timeout", "5"}, false, {"timeout 5 without a wait is never used"}},
        {{"--wait", "path", "/run/socket", "--once", "--only-on", "x11"}, true, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems = OptionProblems(FromWords(c.words), c.headless);
        // The counts must match before the loop below uses one index for both lists. An empty
        // expected list thus also checks that nothing is reported.
        ASSERT_EQ(problems.size(), c.problems.size()) << c.words[1];
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_EQ(problems[i].rfind(c.problems[i], 0), 0u) << problems[i];
    }
}

class OptionsInTheListFile : public testing::Test {
protected:
    TempHome home;
};

TEST_F(OptionsInTheListFile, AReaderOfTheThreeValuesSeesTheListAsBefore) {
    // The options are stored as further strings after name, path and parameter, so a reader that
    // asks only for indexes 0 to 2 does not meet them.
    LaunchEntry waiting{"Tray app", "/usr/bin/tray", "--quiet",
                        FromWords({"--wait", "bus", "org.a.B", "--timeout", "9"})};
    LaunchEntry plain{"Term", "/usr/bin/xterm", ""};
    SaveList(ListKind::Startup, {waiting, plain});

    // As every reader of the three values reads the file.
    os::Settings settings(new os::File(home.Startup(), O_RDONLY));
    settings.Load();
    EXPECT_EQ(settings.GetString("0", "", 0), "Tray app");
    EXPECT_EQ(settings.GetString("0", "", 1), "/usr/bin/tray");
    EXPECT_EQ(settings.GetString("0", "", 2), "--quiet");
    EXPECT_EQ(settings.GetString("1", "", 0), "Term");
    // Two entries give just the names "0" and "1"; options must not add a name of their own, which
    // an older way of counting entries could trip over.
    EXPECT_EQ(settings.GetMessage().CountNames(), 2);

    // The reader that knows options gets them back, and the entry without options stays equal too.
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk(), (std::vector<LaunchEntry>{waiting, plain}));
}

// The desktop ID says the entry is the desktop entry's application. Once its program is
// changed by hand it is the user's own command, which the desktop entry must not replace.
TEST_F(OptionsInTheListFile, ADesktopIdStaysUntilTheProgramIsChanged) {
    // Carries a once id besides the desktop ID, to show that an edit which drops the one keeps the
    // other.
    LaunchEntry fromDesktop{"Editor", "/usr/bin/edit", "--new",
                            FromWords({"--desktop", "org.example.Editor.desktop", "--once"})};
    struct Case {
        const char* rule;
        LaunchEntry edited;
        bool keepsId;
    } cases[] = {
        {"renamed", {"My editor", "/usr/bin/edit", "--new"}, true},
        {"another parameter", {"Editor", "/usr/bin/edit", "--new --big"}, false},
        {"another program", {"Editor", "/opt/edit", "--new"}, false},
    };
    for (const Case& c : cases) {
        StoredEntry entry(fromDesktop);
        // The edited entry has no options of its own, so whatever is found afterwards was kept
        // from the stored entry.
        entry.SetLaunch(c.edited);
        os::Message content;
        // Written and read again, so that the check covers what would reach the file and not just
        // the object in memory.
        entry.Write(&content, "0");
        LaunchEntry read = StoredEntry::Read(content, "0").Launch();
        // Both sides are negated: the ID must be empty exactly when the case does not keep it. A
        // new name alone keeps it; a new path or parameter drops it.
        EXPECT_EQ(read.options.desktopId.empty(), !c.keepsId) << c.rule;
        EXPECT_EQ(read.options.onceId, fromDesktop.options.onceId) << c.rule;
        EXPECT_EQ(read.parameter, c.edited.parameter) << c.rule;
    }
}

TEST_F(OptionsInTheListFile, AFileWithoutOptionsReadsAndSavesAsBefore) {
    SaveList(ListKind::Startup, {{"A", "/a", "x"}, {"B", "/b", ""}});
    std::string before = ReadFile(home.Startup());
    std::vector<LaunchEntry> read = ListFile::Load(ListKind::Startup).Walk();
    // Missing option strings must read as empty options, not as unknown ones.
    EXPECT_TRUE(read[0].options.IsEmpty() && read[1].options.IsEmpty());
    SaveList(ListKind::Startup, read);
    // Compares the bytes, so even an empty option string added on saving would show.
    EXPECT_EQ(ReadFile(home.Startup()), before) << "not one byte more for a list without options";
}

} // namespace
