// The file requester: what it lists, moving between folders, and its reply.
#include "gui/widgets/FileRequester.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "WidgetHarness.h"
#include "gui/Desktop.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/ListViewIconRow.h"
#include "gui/widgets/StringView.h"
#include "gui/widgets/TextView.h"

namespace widgets_test {
namespace {

namespace fs = std::filesystem;
using os::Point;

// Drives a real file requester over a small folder tree made fresh for each test, and reads back
// its list, its folder and the reply it sends to the harness window. A test opens the requester
// with Open, or builds it itself and calls Show, which also finds the list that the other helpers
// use. Input goes through the display like a user's, and state is read under the requester's lock
// because its window has a thread of its own. ReplyPaths then takes the reply from the harness
// window's queue.
class FileRequesterTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        window->Run();
        // A writable array, because mkdtemp puts the chosen name in place of the X's.
        char pattern[] = "/tmp/dawnrun-requester-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // "A_dir" has to come before "A_dir/inner": create_directory makes one level only. The
        // files follow, since opening a stream creates no folders.
        for (const char* folder : {"b_dir", "A_dir", ".hidden_dir", "A_dir/inner"})
            fs::create_directory(root / folder);
        for (const char* file : {"z.txt", "a.txt", "M.bin", ".hidden", "A_dir/inner.txt"})
            std::ofstream(root / file) << "x";
    }
    // The requester goes first, while the window it replies to is still there, and the files go
    // last. It is null if a test ended before making one.
    void TearDown() override {
        if (requester != nullptr)
            requester->Quit();
        WidgetTest::TearDown();
        fs::remove_all(root);
    }
    // Empty labels leave the requester its own "OK" and "Cancel".
    void Open(const std::string& start, bool multiple = true, bool hide = true, const char* ok = "",
              const char* cancel = "") {
        requester = new os::FileRequester({.target = os::Messenger(window),
                                           .path = start,
                                           .multiSelect = multiple,
                                           .hideWhenDone = hide,
                                           .okLabel = ok,
                                           .cancelLabel = cancel});
        Show();
    }
    // Shows the requester made and finds its list.
    void Show() {
        requester->Show(true);
        requester->MakeFocus(true);
        Idle();
        requester->Lock();
        list = dynamic_cast<os::ListView*>(requester->FindView("FileList"));
        requester->Unlock();
        ASSERT_NE(list, nullptr);
    }
    // Reads the first column in row order; folders carry a trailing slash there. Rows with an icon
    // are read the same way, so they too must derive from ListViewStringRow.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        requester->Lock();
        for (int i = 0; i < list->GetRowCount(); ++i)
            names.push_back(
                dynamic_cast<os::ListViewStringRow*>(list->GetRow(i))->GetString(0).str());
        requester->Unlock();
        return names;
    }
    std::string Folder() {
        requester->Lock();
        std::string folder = requester->GetFolder().str();
        requester->Unlock();
        return folder;
    }
    // Null if no view has the name or if it is of another class. The view still belongs to the
    // requester, so the pointer must not be used after that quits. Some tests call this with the
    // lock already held, so the lock must allow the same thread to take it again.
    template <class V> V* Find(const char* name) {
        requester->Lock();
        V* view = dynamic_cast<V*>(requester->FindView(name));
        requester->Unlock();
        return view;
    }
    // The lock is released before clicking, so the requester's thread can handle the input. The
    // clicks follow each other with no Idle between them, which lets two count as a double click.
    void ClickView(os::View* view, Point local, int times = 1) {
        requester->Lock();
        const Point screen = view->ConvertToScreen(local);
        requester->Unlock();
        for (int i = 0; i < times; ++i)
            display->Click(screen);
        Idle();
    }
    // Selects row `index` with the keyboard, as the user would.
    void SelectRow(int index) {
        // Keys go to the focused view, so the list needs the focus first. Home then gives a known
        // start at row 0, and each Down moves one row: index 1 takes one press.
        requester->Lock();
        list->MakeFocus(true);
        requester->Unlock();
        Press(os::KEY_HOME);
        for (int i = 0; i < index; ++i)
            Press(os::KEY_DOWN);
    }
    // Reads "file/path" at 0, 1, 2 and so on until no entry is left, so one reply can hold several
    // files. Paths of all waiting replies end up in one list, so a second, unwanted reply would
    // show as extra entries.
    std::vector<std::string> ReplyPaths() {
        EXPECT_TRUE(window->WaitForMessages(1));
        std::vector<std::string> paths;
        for (const os::Message& reply : window->TakeMessages()) {
            EXPECT_EQ(reply.GetCode(), 20000008);
            os::String path;
            for (int i = 0; reply.FindString("file/path", &path, i) == os::OK; ++i)
                paths.push_back(path.str());
        }
        return paths;
    }

    fs::path root;
    os::FileRequester* requester = nullptr; // quits in TearDown
    os::ListView* list = nullptr;
};

TEST_F(FileRequesterTest, ListsFoldersFirstThenFilesSortedWithoutHiddenOnes) {
    Open(root.string());
    EXPECT_EQ(Folder(), root.string());
    // Case is ignored in sorting: by byte value "M.bin" would come before "a.txt".
    EXPECT_EQ(Names(), (std::vector<std::string>{"A_dir/", "b_dir/", "a.txt", "M.bin", "z.txt"}));
    EXPECT_EQ(Find<os::Button>("ButtonOk")->GetLabel(), "OK");
    EXPECT_EQ(Find<os::Button>("ButtonCancel")->GetLabel(), "Cancel");
}

TEST_F(FileRequesterTest, OpensInTheMiddleOfTheScreen) {
    // Not at the top-left corner, where it would cover the Dock's strip.
    Open(root.string());
    requester->Lock();
    os::Rect frame = requester->GetFrame();
    requester->Unlock();
    os::Rect screen = os::Desktop::Get().GetScreenFrame();
    EXPECT_NEAR(frame.left + frame.Width() / 2, screen.Width() / 2, 1);
    EXPECT_NEAR(frame.top + frame.Height() / 2, screen.Height() / 2, 1);
}

TEST_F(FileRequesterTest, EnterOpensAFolderAndUpGoesBack) {
    // The trailing slash checks that the folder is still reported without one after going up.
    Open(root.string() + "/");
    SelectRow(0);
    Press(os::KEY_ENTER);
    EXPECT_EQ(Folder(), (root / "A_dir").string());
    EXPECT_EQ(Names(), (std::vector<std::string>{"inner/", "inner.txt"}));
    ClickView(Find<os::Button>("ButtonParent"), Point(5, 5));
    EXPECT_EQ(Folder(), root.string());
}

TEST_F(FileRequesterTest, TheTypedPathIsWhereEnterGoes) {
    Open(root.string());
    auto* field = Find<os::TextView>("PathField");
    requester->Lock();
    field->MakeFocus(true);
    requester->Unlock();
    // Ctrl+A selects the old path so that typing replaces it. The later rounds do not set the
    // focus again, so they also rely on Enter leaving it in the field.
    Press("a", os::QUAL_CTRL);
    Type((root / "b_dir").c_str());
    Press(os::KEY_ENTER);
    EXPECT_EQ(Folder(), (root / "b_dir").string());
    EXPECT_TRUE(Names().empty());
    // A path that names nothing shows an error and stays where it was.
    Press("a", os::QUAL_CTRL);
    Type("/no/such/place");
    Press(os::KEY_ENTER);
    EXPECT_EQ(Folder(), (root / "b_dir").string());
    requester->Lock();
    const std::string error = Find<os::StringView>("StatusLine")->GetString().str();
    requester->Unlock();
    EXPECT_NE(error.find("/no/such/place"), std::string::npos);
    // A file's path chooses that file.
    Press("a", os::QUAL_CTRL);
    Type((root / "a.txt").c_str());
    Press(os::KEY_ENTER);
    EXPECT_EQ(ReplyPaths(), std::vector<std::string>{(root / "a.txt").string()});
}

TEST_F(FileRequesterTest, ADoubleClickOnAFileRepliesAndHides) {
    Open(root.string());
    requester->Lock();
    // The header is as high as a row, and 3.5 rows further down is the middle of the fourth. With
    // rows 20 high, y is 2 + 20 + 2 + 70 = 94.
    const float rowHeight = list->GetRowHeight();
    requester->Unlock();
    // The fourth row ("M.bin"): border, header, then rows.
    ClickView(list, Point(30, 2 + rowHeight + 2 + rowHeight * 3.5f), 2);
    EXPECT_EQ(ReplyPaths(), std::vector<std::string>{(root / "M.bin").string()});
    EXPECT_FALSE(display->IsShown(requester->GetSurface()));
}

TEST_F(FileRequesterTest, AStartPathThatIsAFileStartsInItsFolderWithItSelected) {
    Open((root / "z.txt").string(), true, false, "_Take", "_Leave");
    EXPECT_EQ(Folder(), root.string());
    requester->Lock();
    const int selected = list->GetLastSelected();
    requester->Unlock();
    // Counted over the whole list: two folders, "a.txt" at 2, "M.bin" at 3, "z.txt" at 4.
    EXPECT_EQ(selected, 4);
    auto* ok = Find<os::Button>("ButtonOk");
    EXPECT_EQ(ok->GetLabel(), "_Take");
    ClickView(ok, Point(5, 5));
    EXPECT_EQ(ReplyPaths(), std::vector<std::string>{(root / "z.txt").string()});
    EXPECT_TRUE(display->IsShown(requester->GetSurface())); // not asked to hide
}

TEST_F(FileRequesterTest, SeveralSelectedFilesAreAllInTheReply) {
    Open((root / "a.txt").string());
    requester->Lock();
    // The start path has already selected "a.txt", row 2. Two presses of Shift+Down extend that to
    // rows 3 and 4.
    list->MakeFocus(true);
    requester->Unlock();
    Press(os::KEY_DOWN, os::QUAL_SHIFT);
    Press(os::KEY_DOWN, os::QUAL_SHIFT);
    Press("o", os::QUAL_ALT); // no letter marked: nothing
    ClickView(Find<os::Button>("ButtonOk"), Point(5, 5));
    EXPECT_EQ(ReplyPaths(),
              (std::vector<std::string>{(root / "a.txt").string(), (root / "M.bin").string(),
                                        (root / "z.txt").string()}));
}

TEST_F(FileRequesterTest, AMissingStartFolderFallsBackToHome) {
    const char* home = std::getenv("HOME");
    // Set before Open, since the fallback happens while the requester starts. It must be put back
    // because the environment is shared with the other tests in this process.
    setenv("HOME", root.c_str(), 1);
    Open("/Applications/");
    EXPECT_EQ(Folder(), root.string());
    if (home != nullptr)
        setenv("HOME", home, 1);
}

TEST_F(FileRequesterTest, AnUnreadableFolderShowsAnErrorLine) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    fs::create_directory(root / "locked");
    // With no permissions the folder exists but cannot be listed, unlike the missing one that
    // falls back to home.
    chmod((root / "locked").c_str(), 0);
    Open((root / "locked").string());
    requester->Lock();
    const std::string error = Find<os::StringView>("StatusLine")->GetString().str();
    requester->Unlock();
    EXPECT_NE(error.find("Cannot open"), std::string::npos);
    // The folder asked for, not the home folder in its place: the error line is about it.
    EXPECT_EQ(Folder(), (root / "locked").string());
    EXPECT_TRUE(Names().empty());
    // Lets TearDown open the folder again to delete it.
    chmod((root / "locked").c_str(), 0700);
}

TEST_F(FileRequesterTest, CancelHidesWithoutAReply) {
    Open(root.string());
    ClickView(Find<os::Button>("ButtonCancel"), Point(5, 5));
    EXPECT_FALSE(display->IsShown(requester->GetSurface()));
    EXPECT_TRUE(window->TakeMessages().empty());
}

// A place of the test's own: two items, one with a picture.
class ThingsPlace : public os::RequesterPlace {
public:
    os::String GetLabel() const override { return "_Things"; }
    os::String GetDetailTitle() const override { return "Kind"; }
    std::vector<os::PlaceItem> GetItems() override {
        // Counts the calls, so the test can tell that adding a place does not list it yet.
        ++listed;
        auto icon = std::make_shared<os::BitmapImage>(os::IPoint(16, 16), os::BITMAP_DRAWABLE);
        return {{"First", "one", "/things/first", {{"thing/kind", "plain"}}, nullptr},
                {"Second", "two", "/things/second", {{"thing/kind", "pictured"}}, icon}};
    }
    int listed = 0;
};

TEST_F(FileRequesterTest, APlaceListsItsItemsAndRepliesWithTheirFields) {
    // Not made through Open, because the place has to be added between making the requester and
    // showing it.
    requester = new os::FileRequester({.target = os::Messenger(window), .path = root.string()});
    // The requester takes ownership just below; the plain pointer is kept only to read the
    // counter.
    auto* place = new ThingsPlace();
    requester->AddPlace(std::unique_ptr<os::RequesterPlace>(place));
    Show();
    auto* button = Find<os::Button>("ButtonPlace0");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), "_Things");
    EXPECT_EQ(place->listed, 0); // listed only when asked for

    ClickView(button, Point(5, 5));
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Second"}));
    // The path field shows the place's label without the underscore that marks its letter.
    EXPECT_EQ(Find<os::TextView>("PathField")->GetValue(), "Things");
    EXPECT_EQ(list->GetColumnTitle(1), "Kind");
    requester->Lock();
    auto* pictured = dynamic_cast<os::ListViewIconRow*>(list->GetRow(1));
    ASSERT_NE(pictured, nullptr);
    EXPECT_NE(pictured->GetIcon(), nullptr);
    requester->Unlock();

    SelectRow(1);
    ClickView(Find<os::Button>("ButtonOk"), Point(5, 5));
    ASSERT_TRUE(window->WaitForMessages(1));
    std::vector<os::Message> replies = window->TakeMessages();
    ASSERT_EQ(replies.size(), 1u);
    os::String path, kind;
    EXPECT_EQ(replies[0].FindString("file/path", &path), os::OK);
    // The item's own field travels in the reply beside its path, under the name the place gave it.
    EXPECT_EQ(replies[0].FindString("thing/kind", &kind), os::OK);
    EXPECT_EQ(path, "/things/second");
    EXPECT_EQ(kind, "pictured");

    // "Up" goes back to the folder shown before the place.
    requester->Show(true);
    Idle();
    ClickView(Find<os::Button>("ButtonParent"), Point(5, 5));
    // Leaving the place must restore all three: the folder, its files and the second column's
    // title, which the place had changed to "Kind".
    EXPECT_EQ(Folder(), root.string());
    EXPECT_EQ(Names().front(), "A_dir/");
    EXPECT_EQ(list->GetColumnTitle(1), "Size");
}

} // namespace
} // namespace widgets_test
