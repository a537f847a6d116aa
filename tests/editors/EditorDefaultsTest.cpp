// An editor of a user with no list file of their own shows the machine's default list; its
// first change writes the user's own file.
#include "EditorHarness.h"
#include "desktop/DesktopWorld.h"

namespace editors_test {
namespace {

TEST_F(EditorTest, TheSystemDefaultIsShownAndTheFirstChangeWritesTheUsersOwnFile) {
    ScopedEnvironment environment;
    std::string system = home.string() + "/etc-xdg";
    std::filesystem::create_directories(system + "/dawnrun");
    environment.Set("XDG_CONFIG_DIRS", system);
    WriteFile(system + "/dawnrun/quick.tsv", "0\tA\t/bin/A\t-A\n1\tB\t/bin/B\t-B\n");
    std::string systemBytes = ReadFile(system + "/dawnrun/quick.tsv");

    auto* editor = Open(new QuickLaunchSettings());
    EXPECT_EQ(Rows(editor), Entries({"A", "B"}));
    EXPECT_FALSE(std::filesystem::exists(FilePath(ListKind::QuickLaunch)));
    Select(editor, {0});
    Command(editor, ListEditor::ID_MOVE_DOWN);
    ASSERT_TRUE(std::filesystem::exists(FilePath(ListKind::QuickLaunch)));
    EXPECT_EQ(ListFile::LoadPath(FilePath(ListKind::QuickLaunch).string()).Walk(),
              Entries({"B", "A"}));
    EXPECT_EQ(ReadFile(system + "/dawnrun/quick.tsv"), systemBytes);
}

} // namespace
} // namespace editors_test
