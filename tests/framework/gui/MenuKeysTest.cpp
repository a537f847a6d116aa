// Menus worked from the keyboard alone: moving, type-ahead, the number keys, and a menu that
// no press opened.
#include "MenuTestSupport.h"

#include "gui/Menu.h"
#include "gui/MenuWindow.h"

namespace os::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One row of the table below. The rule doubles as the test's name, so it must be unique and hold
// only characters GoogleTest accepts in a name.
struct KeyCase {
    const char* rule;
    bool byKeyboard;
    bool numberKeys;
    std::vector<const char*> keys;
    std::vector<int> chosen; // the codes sent; empty: the keys chose nothing
};

// GoogleTest finds this by argument-dependent lookup and prints the rule for a failing row instead
// of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
    return out << c.rule;
}

// Each item's code is its index; "Terminal" is disabled.
const char* const LABELS[] = {"Firefox", "Files", nullptr, "Gimp", "Terminal", "Thunderbird"};
// An index into LABELS, so it has to follow "Terminal" if the labels are reordered.
constexpr int DISABLED = 4;

// Serves TEST_P and TEST_F alike; the TEST_F cases must not call GetParam(), as they have no
// parameter.
class MenuKeys : public MenuHostTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    void Build(const std::vector<const char*>& labels) {
        menu = std::make_unique<Menu>(Rect(0, 0, 10, 10), "", ITEMS_IN_COLUMN);
        for (size_t i = 0; i < labels.size(); ++i) {
            // A null label becomes a separator but still uses up an index, so "Gimp" sends 3
            // although it is only the third item that can be chosen.
            if (labels[i] == nullptr)
                menu->AddItem(new MenuSeparator);
            else
                menu->AddItem(labels[i], new Message(int32_t(i)));
        }
        menu->SetTargetForItems(target);
    }
    // Opens the menu, presses the keys and then Escape (which closes what is still open).
    std::vector<int> Press(const std::vector<const char*>& keys, bool byKeyboard) {
        menu->Open({300, 200}, Rect(), byKeyboard);
        Idle();
        EXPECT_TRUE(menu->IsOpen());
        for (const char* key : keys)
            display->PressKey(key);
        display->PressKey(KEY_ESCAPE);
        Idle();
        EXPECT_FALSE(menu->IsOpen());
        // The codes are copied under the lock and not cleared, so a second call in the same test
        // also returns what the first one chose.
        host->Lock();
        auto codes = target->codes;
        host->Unlock();
        return codes;
    }
};

TEST_P(MenuKeys, ChooseWhatTheKeysReach) {
    const KeyCase& c = GetParam();
    Build(std::vector<const char*>(std::begin(LABELS), std::end(LABELS)));
    menu->GetItemAt(DISABLED)->SetEnable(false);
    menu->SetNumberKeys(c.numberKeys);
    EXPECT_EQ(Press(c.keys, c.byKeyboard), c.chosen);
}

// The letter rows follow from LABELS: "f", "i" still fits "Firefox", but "fil" fits only "Files",
// hence 1; repeated "f" goes 0, 1 and back to 0. Digits count from 1 and pass over the separator,
// so "3" is "Gimp" with code 3. The disabled "Terminal" keeps its number, so "4" chooses nothing
// rather than "Thunderbird".
INSTANTIATE_TEST_SUITE_P(
    Table, MenuKeys,
    ::testing::Values(
        KeyCase{"EndReachesTheLastItem", false, false, {KEY_END, KEY_ENTER}, {5}},
        KeyCase{"HomeReachesTheFirstItem", false, false, {KEY_END, KEY_HOME, KEY_ENTER}, {0}},
        KeyCase{"SpaceChoosesAsReturnDoes", false, false, {KEY_DOWN, KEY_SPACE}, {0}},
        KeyCase{"OpenedByAPressReturnAloneChoosesNothing", false, false, {KEY_ENTER}, {}},
        KeyCase{"OpenedByKeyboardTheFirstItemIsHighlighted", true, false, {KEY_ENTER}, {0}},
        KeyCase{"OpenedByKeyboardDownGoesToTheSecond", true, false, {KEY_DOWN, KEY_ENTER}, {1}},
        KeyCase{"ALetterJumpsToTheItemItBegins", false, false, {"g", KEY_ENTER}, {3}},
        KeyCase{"CaseDoesNotMatter", false, false, {"G", KEY_ENTER}, {3}},
        KeyCase{"MoreLettersStayWhereTheyStillFit", false, false, {"f", "i", "l", KEY_ENTER}, {1}},
        KeyCase{"TheSameLetterAgainMovesOn", false, false, {"f", "f", KEY_ENTER}, {1}},
        KeyCase{"TheLetterWrapsAround", false, false, {"f", "f", "f", KEY_ENTER}, {0}},
        KeyCase{"DisabledItemsAreSkipped", false, false, {"t", KEY_ENTER}, {5}},
        KeyCase{"ALetterNoItemBeginsLeavesTheHighlight", false, false, {"g", "z", KEY_ENTER}, {3}},
        KeyCase{"ADigitChoosesItsItemAtOnce", false, true, {"1"}, {0}},
        KeyCase{"SeparatorsDoNotCountAsNumberedItems", false, true, {"3"}, {3}},
        KeyCase{"TheDigitOfADisabledItemChoosesNothing", false, true, {"4"}, {}},
        KeyCase{"ADigitPastTheItemsChoosesNothing", false, true, {"9"}, {}},
        KeyCase{"WithoutNumberKeysADigitIsOnlyTyped", true, false, {"1", KEY_ENTER}, {0}}),
    [](const auto& info) { return std::string(info.param.rule); });

// Without separators a digit's code is one less than its number, and "0" stands for ten, giving 9.
// The second expectation lists both codes because the target still holds the first.
TEST_F(MenuKeys, ZeroIsTheTenthItemAndNineTheNinth) {
    std::vector<const char*> labels = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    Build(labels);
    menu->SetNumberKeys(true);
    EXPECT_THAT(Press({"0"}, false), ElementsAre(9));
    EXPECT_THAT(Press({"9"}, false), ElementsAre(9, 8));
}

TEST_F(MenuKeys, KeysWithCtrlOrAltTypeNothing) {
    Build(std::vector<const char*>(std::begin(LABELS), std::end(LABELS)));
    menu->SetNumberKeys(true);
    menu->Open({300, 200});
    Idle();
    // Ctrl+1 taken as a digit would send 0 at once, and Alt+G taken as a letter would highlight
    // "Gimp" for Return to choose. The menu still being open with no codes sent rules out both.
    display->PressKey("1", QUAL_CTRL);
    display->PressKey("g", QUAL_ALT);
    display->PressKey(KEY_ENTER);
    Idle();
    EXPECT_TRUE(menu->IsOpen());
    display->PressKey(KEY_ESCAPE);
    Idle();
    host->Lock();
    EXPECT_THAT(target->codes, IsEmpty());
    host->Unlock();
}

} // namespace
} // namespace os::test
