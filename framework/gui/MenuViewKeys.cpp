// MenuView from the keyboard: moving, type-ahead and the number keys.
#include <cctype>

#include "gui/MenuWindow.h"

namespace os {

// With nothing highlighted, highlighted is -1, so Down starts at the first item and Up at the
// last.
void MenuView::Step(int direction) {
    StepFrom(highlighted, direction);
}

// From `index` (-1: from outside the column) to the next choosable item that way, wrapping.
void MenuView::StepFrom(int index, int direction) {
    typed = String();
    int count = int(entries.size());
    for (int tries = 0; tries < count; ++tries) {
        // Adding count keeps the remainder from going negative: with 5 items, up from 0 gives (0 -
        // 1 + 5) % 5 = 4. Each pass tests one item and the last pass comes back to the start, so a
        // menu with no choosable item ends the loop with the highlight unchanged.
        index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
        if (IsChoosable(index)) {
            Highlight(index);
            return;
        }
    }
}

void MenuView::HighlightFirst() {
    StepFrom(-1, 1);
}

namespace {

bool StartsWithFolded(const String& label, const String& prefix) {
    if (label.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter because tolower is undefined for negative char values, which bytes of
        // UTF-8 text can be.
        if (std::tolower(static_cast<unsigned char>(label[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// One character of text, not a key's name (those begin with a control character).
bool IsTypedCharacter(const String& key) {
    auto first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    return first > 0x20 && first != 0x7f && key.size() <= 4;
}

} // namespace

void MenuView::TypeAhead(const String& letter) {
    int count = int(entries.size());
    auto find = [&](const String& prefix, int from) {
        for (int step = 0; step < count; ++step) {
            int index = (from + step + count) % count;
            if (IsChoosable(index) && StartsWithFolded(entries[size_t(index)].label, prefix))
                return index;
        }
        return -1;
    };
    // The longer prefix may still fit the item highlighted now; a fresh letter moves on.
    String longer = typed + letter;
    // With "Files" and "Firefox", "f" then "i" stays on the item found, as "fi" still fits it. A
    // second "f" makes "ff", which fits neither, so the search restarts with "f" alone one item
    // further on.
    int found = find(longer, std::max(highlighted, 0));
    if (found >= 0) {
        typed = longer;
    } else {
        found = find(letter, highlighted + 1);
        typed = found >= 0 ? letter : String();
    }
    if (found >= 0)
        Highlight(found);
}

void MenuView::ChooseNumbered(char digit) {
    int wanted = digit == '0' ? 10 : digit - '0';
    int number = 0;
    for (int i = 0; i < int(entries.size()); ++i) {
        // A separator skips the increment, so it takes no number, but a disabled item does: in
        // Open, separator, Quit, the digit 2 means Quit. The digit of a disabled item does
        // nothing.
        if (entries[size_t(i)].separator || ++number != wanted)
            continue;
        if (IsChoosable(i))
            Choose(i);
        return;
    }
}

void MenuView::KeyDown(const char* text, const char*, uint32_t qualifiers) {
    String key(text);
    if (key == KEY_UP) {
        Step(-1);
    } else if (key == KEY_DOWN) {
        Step(1);
    } else if (key == KEY_HOME || key == KEY_PAGE_UP) {
        StepFrom(-1, 1);
    } else if (key == KEY_END || key == KEY_PAGE_DOWN) {
        StepFrom(-1, -1);
    } else if (key == KEY_ENTER || key == "\r" || key == KEY_SPACE) {
        if (IsChoosable(highlighted))
            Choose(highlighted);
    } else if (key == KEY_ESCAPE) {
        // The named keys and Space must be tested before typed text. Closing is left to the
        // window, which also holds the opening's settings.
        static_cast<MenuWindow*>(GetWindow())->CloseMenu();
    } else if (IsTypedCharacter(key) && (qualifiers & (QUAL_CTRL | QUAL_ALT)) == 0) {
        auto* window = static_cast<MenuWindow*>(GetWindow());
        if (key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0])) &&
            window->GetOpening().numberKeys)
            ChooseNumbered(key[0]);
        else
            TypeAhead(key);
    }
}

} // namespace os
