// Key texts from a compositor's keymap, with the modifiers it reports.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "display/wayland/WaylandKeyboard.h"
#include "gui/View.h"

namespace {

using os::wayland::WaylandKeyboard;

// evdev codes, as wl_keyboard.key sends them.
constexpr uint32_t KEY_A_CODE = 30;
constexpr uint32_t KEY_1_CODE = 2;
constexpr uint32_t KEY_ENTER_CODE = 28;
constexpr uint32_t KEY_LEFT_SHIFT_CODE = 42;
constexpr uint32_t KEY_UP_CODE = 103;

// A US keymap as a compositor sends it: text, with its terminating NUL inside the size.
std::string UsKeymapText() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    // Only the layout is set; the fields left null make xkbcommon use its defaults.
    names.layout = "us";
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string text;
    // Without keymap data on the machine the keymap is null and the text stays empty, which SetUp
    // takes as the reason to skip.
    if (keymap) {
        char* chars = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The extra 1 copies the terminating NUL into the string, so that size() counts it as the
        // compositor's size does.
        text.assign(chars, strlen(chars) + 1);
        // The library hands over a malloc'ed string that the caller must free.
        free(chars);
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return text;
}

// Gives each test a keyboard that already has the US keymap loaded. Where none can be built the
// test is skipped before its body runs.
class WaylandKeyboardTest : public testing::Test {
protected:
    void SetUp() override {
        std::string text = UsKeymapText();
        if (text.empty())
            GTEST_SKIP() << "no xkb keymap data on this machine";
        ASSERT_TRUE(keyboard.LoadKeymap(text.data(), text.size()));
    }
    WaylandKeyboard keyboard;
};

TEST_F(WaylandKeyboardTest, KeysGiveTextsAndNamesWithTheModifiersHeld) {
    // Bit 0 of the modifier mask.
    const uint32_t shift = 1; // Shift is the first modifier of every keymap
    const struct {
        uint32_t key, mods;
        const char *text, *raw;
        uint32_t qualifiers;
        bool repeats;
    } cases[] = {
        {KEY_A_CODE, 0, "a", "a", 0, true},
        {KEY_A_CODE, shift, "A", "a", os::QUAL_SHIFT, true},
        {KEY_1_CODE, shift, "!", "1", os::QUAL_SHIFT, true},
        {KEY_ENTER_CODE, 0, os::KEY_ENTER, os::KEY_ENTER, 0, true},
        {KEY_UP_CODE, 0, os::KEY_UP, os::KEY_UP, 0, true},
        {KEY_LEFT_SHIFT_CODE, 0, "", "", 0, false}, // no text, never repeats
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " mods " << c.mods);
        // Each call replaces the modifier state before it: the Enter case passes 0 right after a
        // Shift case and must see no qualifiers.
        keyboard.UpdateModifiers(c.mods, 0, 0, 0);
        WaylandKeyboard::Key key = keyboard.Translate(c.key);
        EXPECT_EQ(key.text, c.text);
        // The raw text ignores Shift: the 1 key with Shift gives "!" as text but still "1" here.
        EXPECT_EQ(key.rawText, c.raw);
        EXPECT_EQ(key.qualifiers, c.qualifiers);
        EXPECT_EQ(key.repeats, c.repeats);
    }
}

TEST_F(WaylandKeyboardTest, ADamagedKeymapKeepsTheOldOne) {
    const char damaged[] = "xkb_keymap { this is not a keymap";
    // The size includes the terminating NUL, as for a good keymap, so the refusal comes from the
    // text itself.
    EXPECT_FALSE(keyboard.LoadKeymap(damaged, sizeof damaged));
    EXPECT_EQ(keyboard.Translate(KEY_A_CODE).text, "a");
}

TEST(WaylandKeyboardRepeat, FollowsTheCompositorsRateAndDelay) {
    // Made without the fixture, so no keymap has been loaded.
    WaylandKeyboard keyboard;
    EXPECT_FALSE(keyboard.HasKeymap());
    EXPECT_EQ(keyboard.Translate(KEY_A_CODE).text, ""); // no keymap yet: no text, no crash
    // 25 repeats a second after 600 ms. Both getters answer in microseconds: 1000000 / 25 = 40000
    // and 600 * 1000 = 600000.
    keyboard.SetRepeat(25, 600);
    EXPECT_TRUE(keyboard.Repeats());
    EXPECT_EQ(keyboard.GetRepeatDelay(), 600000);
    EXPECT_EQ(keyboard.GetRepeatInterval(), 40000);
    keyboard.SetRepeat(0, 600); // rate 0: the compositor wants no repeat
    EXPECT_FALSE(keyboard.Repeats());
    EXPECT_EQ(keyboard.GetRepeatInterval(), 0);
}

} // namespace
