/*
 * Sizes, paints and runs a pop-up column of items. The pointer handlers turn a position into an
 * item index, move the shared highlight and, on an armed release, hand the entry to the window.
 * The window takes the input grab, retrying while it is held elsewhere, and every way of ending
 * goes through CloseMenu, which runs once: it clears the state shared with the menu, releases the
 * grab, quits and then sends the chosen entry's message. Measuring, painting and hit testing must
 * agree on the row heights, since the window is sized before the view exists.
 */
#include "gui/MenuWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/Color.h"
#include "graphics/Painter.h"
#include "graphics/TextFit.h"
#include "gui/Desktop.h"
#include "gui/DoubleClick.h"
#include "gui/WindowMessages.h"

namespace os {

namespace {

// The weight is the share of a: at 0.4, channels 0 and 200 give 120. The result is opaque whatever
// the alphas were.
Color32_s Mix(const Color32_s& a, const Color32_s& b, float weight) {
    auto channel = [&](uint8_t x, uint8_t y) {
        return int(std::lround(x * weight + y * (1 - weight)));
    };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), 255};
}

// The line gap is left out, as each label is a single line. Rounding up keeps every row on whole
// pixels, since the paddings, border and separator height are whole too.
float LineHeight(float fontSize) {
    float ascent = 0, descent = 0, gap = 0;
    Painter::FontMetrics(fontSize, false, &ascent, &descent, &gap);
    return std::ceil(ascent + descent);
}

bool AnyImage(const std::vector<MenuEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [](const MenuEntry& entry) { return entry.image != nullptr; });
}

// How far labels start after the item's left padding: past the image column, when any
// item has an image.
float ImageColumn(const std::vector<MenuEntry>& entries, float fontSize) {
    return AnyImage(entries) ? float(MenuView::ImageSide(fontSize)) + MenuView::IMAGE_GAP : 0;
}

} // namespace

// --- MenuView -----------------------------------------------------------------------------

MenuView::MenuView(std::vector<MenuEntry> items)
    : View(Rect(), "menu", FOLLOW_ALL, WID_WILL_DRAW), entries(std::move(items)) {}

// An empty list still gets a small visible box, 45 by 8 pixels. Otherwise the rows add up: with a
// line height of 15, two items and a separator make 2 + 23 + 23 + 9 = 57.
IPoint MenuView::MeasureEntries(const std::vector<MenuEntry>& entries, float fontSize) {
    if (entries.empty())
        return {int(MIN_WIDTH / 2), int(EMPTY_HEIGHT)};
    float width = MIN_WIDTH;
    float height = 2 * BORDER;
    float itemHeight = LineHeight(fontSize) + 2 * PADDING_Y;
    const float imageColumn = ImageColumn(entries, fontSize);
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            height += SEPARATOR_HEIGHT;
            continue;
        }
        height += itemHeight;
        float text = std::ceil(Painter::StringWidth(entry.label, fontSize, false));
        if (!entry.shortcut.empty())
            text += SHORTCUT_GAP + std::ceil(Painter::StringWidth(entry.shortcut, fontSize, false));
        width = std::max(width, imageColumn + text + 2 * PADDING_X + 2 * BORDER);
    }
    // A label longer than the screen is wide ends in an ellipsis instead (see Paint).
    width = std::min(width, float(Desktop::Get().GetScreenSize().x));
    return {int(width), int(height)};
}

int MenuView::ImageSide(float fontSize) {
    return int(LineHeight(fontSize));
}

// Must stay the same sum as itemHeight in MeasureEntries, and the view's font size the one
// measured with, or the last rows would not fit the window.
float MenuView::ItemHeight() const {
    return LineHeight(GetFontSize()) + 2 * PADDING_Y;
}

// The index must be valid. Edges are inclusive, hence the - 1: with items 23 high, item 0 covers
// rows 1 to 23 and a separator after it rows 24 to 32.
Rect MenuView::ItemFrame(int index) const {
    float top = BORDER;
    for (int i = 0; i < index; ++i)
        top += entries[size_t(i)].separator ? SEPARATOR_HEIGHT : ItemHeight();
    float height = entries[size_t(index)].separator ? SEPARATOR_HEIGHT : ItemHeight();
    Rect bounds = GetBounds();
    return {bounds.left + BORDER, top, bounds.right - BORDER, top + height - 1};
}

int MenuView::ItemAt(const Point& position) const {
    for (int i = 0; i < int(entries.size()); ++i) {
        if (ItemFrame(i).ContainsPixel(position))
            return entries[size_t(i)].separator ? -1 : i;
    }
    return -1;
}

// The range test comes first, so callers may pass -1 straight from ItemAt or highlighted.
bool MenuView::IsChoosable(int index) const {
    return index >= 0 && index < int(entries.size()) && !entries[size_t(index)].separator &&
           entries[size_t(index)].enabled;
}

void MenuView::Paint(const Rect& updateRect) {
    Rect bounds = GetBounds();
    Color32_s background = get_default_color(COL_MENU_BACKGROUND);
    Color32_s text = get_default_color(COL_MENU_TEXT);
    Color32_s shadow = get_default_color(COL_SHADOW);
    FillRect(updateRect, background);
    SetFgColor(shadow);
    StrokeRect(bounds);
    FontHeight font = GetFontHeight();
    const float imageColumn = ImageColumn(entries, GetFontSize());
    const float imageSide = float(ImageSide(GetFontSize()));
    for (int i = 0; i < int(entries.size()); ++i) {
        Rect frame = ItemFrame(i);
        if (!frame.DoIntersect(updateRect))
            continue;
        const MenuEntry& entry = entries[size_t(i)];
        if (entry.separator) {
            // A whole y keeps the lines sharp; a dark line with a light one under it looks
            // engraved. Rows 24 to 32 give y = 28 and 29.
            float y = std::floor((frame.top + frame.bottom) / 2);
            SetFgColor(Mix(shadow, background, 0.45f));
            DrawLine({frame.left + 4, y}, {frame.right - 4, y});
            SetFgColor(get_default_color(COL_SHINE));
            DrawLine({frame.left + 4, y + 1}, {frame.right - 4, y + 1});
            continue;
        }
        Color32_s ink = text;
        // The highlight wins over the disabled look; the callers here highlight only choosable
        // items.
        if (i == highlighted) {
            FillRect(frame, get_default_color(COL_SEL_MENU_BACKGROUND));
            ink = get_default_color(COL_SEL_MENU_TEXT);
        } else if (!entry.enabled) {
            ink = Mix(text, background, 0.4f);
        }
        SetFgColor(ink);
        if (entry.image)
            DrawItemImage(*entry.image, {frame.left + PADDING_X, frame.top + PADDING_Y}, imageSide);
        float baseline = frame.top + PADDING_Y + std::ceil(font.ascender);
        // The + 1 turns the inclusive edge into an exclusive one. In a menu 100 wide without
        // images the frame runs from 1 to 98, so the label has 85 - 15 = 70 pixels, just what
        // MeasureEntries counts after padding and borders.
        float right = frame.right + 1 - PADDING_X;
        float labelLeft = frame.left + PADDING_X + imageColumn;
        float labelRoom = right - labelLeft;
        if (!entry.shortcut.empty())
            labelRoom -= SHORTCUT_GAP + std::ceil(GetStringWidth(entry.shortcut));
        DrawString({labelLeft, baseline}, FitString(entry.label, labelRoom, GetFontSize(), false));
        if (!entry.shortcut.empty()) {
            // Dimming mixes towards the menu background, which would be the wrong colour on the
            // highlight bar. A disabled item's shortcut is mixed twice and keeps 0.4 * 0.6 = 0.24
            // of the text colour.
            if (i != highlighted)
                SetFgColor(Mix(ink, background, 0.6f));
            DrawString({right - GetStringWidth(entry.shortcut), baseline}, entry.shortcut);
        }
    }
}

void MenuView::DrawItemImage(BitmapImage& image, const Point& topLeft, float side) {
    Point size = image.GetSize();
    // An image without area would divide by zero below.
    if (size.x <= 0 || size.y <= 0)
        return;
    // Kept in shape, centred in the square.
    float scale = std::min(side / size.x, side / size.y);
    float width = size.x * scale, height = size.y * scale;
    float left = topLeft.x + std::floor((side - width) / 2);
    float top = topLeft.y + std::floor((side - height) / 2);
    drawing_mode before = GetDrawingMode();
    SetDrawingMode(DM_BLEND);
    DrawBitmap(image.GetBitmap(), image.GetBounds(),
               Rect(left, top, left + width - 1, top + height - 1));
    // The mode belongs to the view, so without this the rest of Paint would go on blending.
    SetDrawingMode(before);
}

void MenuView::Highlight(int index) {
    // Pointer moves within one item end here and cause no repaint. Otherwise both the old and the
    // new row are damaged, since both change colour.
    if (index == highlighted)
        return;
    if (highlighted >= 0)
        Invalidate(ItemFrame(highlighted));
    highlighted = index;
    if (highlighted >= 0)
        Invalidate(ItemFrame(highlighted));
}

bool MenuView::IsFarFromOpening(const Point& screen) const {
    const Point& opened = static_cast<const MenuWindow*>(GetWindow())->GetOpening().screen;
    return !IsWithinDoubleClickDistance(opened, screen);
}

void MenuView::MouseMove(const Point& position, int transition, uint32_t, Message*) {
    int index = transition == MOUSE_EXITED ? -1 : ItemAt(position);
    // Stays true once set, and is updated before the item test so that the move which crosses the
    // distance can itself enter an item. Drifting past the distance while still on item 0 enters
    // nothing; moving on to item 1 then sets enteredItem to 1.
    dragged = dragged || IsFarFromOpening(ConvertToScreen(position));
    if (index != pointerItem) {
        pointerItem = index;
        if (dragged)
            enteredItem = index;
    }
    Highlight(IsChoosable(index) ? index : -1);
}

void MenuView::MouseDown(const Point& position, uint32_t buttons) {
    auto* window = static_cast<MenuWindow*>(GetWindow());
    // Must come first: when the press is passed on, the menu has already been closed and must not
    // handle it as well.
    if (window->PassRepeatedPressOn(ConvertToScreen(position), buttons, window->GetButtonTime()))
        return;
    if (!GetBounds().ContainsPixel(position)) {
        static_cast<MenuWindow*>(GetWindow())->CloseMenu();
        return;
    }
    // Set even on a separator or disabled item. The next release then chooses whatever item it
    // lands on, not necessarily the one pressed.
    pressedInside = true;
    Highlight(IsChoosable(ItemAt(position)) ? ItemAt(position) : -1);
}

// A release chooses the item under the pointer after a click inside the menu, or after the
// pointer was dragged onto it from the press that opened the menu; the release of that press
// itself, right where the menu appeared or a pixel beside it, chooses nothing.
void MenuView::MouseUp(const Point& position, uint32_t, Message*) {
    int index = ItemAt(position);
    // The index >= 0 test keeps a release outside every item from matching an enteredItem of -1.
    bool armed = pressedInside || (index >= 0 && index == enteredItem);
    pressedInside = false;
    if (armed && IsChoosable(index))
        Choose(index);
}

// The index must be choosable, which callers check first. The pointer passed leads into entries
// and is good only while the view holds them.
void MenuView::Choose(int index) {
    static_cast<MenuWindow*>(GetWindow())->CloseMenu(&entries[size_t(index)]);
}

// --- MenuWindow ---------------------------------------------------------------------------

MenuWindow::MenuWindow(const Rect& frame, std::vector<MenuEntry> entries,
                       std::shared_ptr<Menu::PopupState> state, MenuOpening opening,
                       const Rect& anchor)
    : Window(frame, "menu", "", WND_POPUP | WND_NO_BORDER | WND_NO_FOCUS, anchor),
      state(std::move(state)), opening(std::move(opening)) {
    auto* view = new MenuView(std::move(entries));
    view->SetFrame(GetBounds());
    AddChild(view);
    view->MakeFocus(true);
    // The parameters hide the members of the same name and have been moved from, so the member
    // must be named through this.
    if (this->opening.byKeyboard)
        view->HighlightFirst();
}

void MenuWindow::HandleMessage(Message* message) {
    switch (message->GetCode()) {
    case MENU_GRAB:
        TryGrab();
        break;
    case MENU_CLOSE:
        CloseMenu();
        break;
    default:
        Window::HandleMessage(message);
    }
}

void MenuWindow::TimerTick(int id) {
    // MENU_GRAB serves as both message code and timer id, so a posted request and a retry lead to
    // the same attempt.
    if (id == MENU_GRAB)
        TryGrab();
}

// Another client (a menu of another program, a drag) may hold the grab for a moment; a menu
// without the grab would never see the click outside that closes it, so it keeps trying
// for a while and then gives up.
void MenuWindow::TryGrab() {
    // A retry can still arrive after CloseMenu has released the grab; taking it again would hold
    // input for a window that is ending.
    if (closing)
        return;
    status_t result = Desktop::Get().GrabInput(this);
    if (result == OK)
        return;
    // Only a busy grab counts as an attempt; any other error closes the menu at once. The 50th
    // busy result fails the comparison, so there are at most 49 retries, 20 ms apart.
    if (result == E_WOULD_BLOCK && ++grabAttempts < GRAB_ATTEMPTS) {
        AddTimer(this, MENU_GRAB, GRAB_RETRY_DELAY, true);
        return;
    }
    std::fprintf(stderr, "menu: no input grab (%d); closing\n", int(result));
    CloseMenu();
}

// A menu opens under the pointer, so the second press of a double click lands on it; the
// opener (the dock icon runs "sync" on a double press) must hear of it, not the menu.
bool MenuWindow::PassRepeatedPressOn(const Point& screen, uint32_t buttons, uint32_t time) {
    if (!opening.opener.IsValid() || !IsWithinDoubleClickTime(opening.time, time) ||
        !IsWithinDoubleClickDistance(opening.screen, screen))
        return false;
    uint32_t qualifiers = GetQualifiers();
    // Closing first releases the grab before the opener gets the press. The opening can still be
    // read afterwards, as the window lasts until the current message is done.
    CloseMenu();
    opening.opener.SendMessage(
        ButtonMessage(WM_BUTTON_DOWN, screen, buttons, buttons, qualifiers, time));
    return true;
}

void MenuWindow::CloseMenu(const MenuEntry* chosen) {
    if (closing)
        return;
    // Set before anything else, so a second call, such as a close request after a choice, does
    // nothing and no message is sent twice.
    closing = true;
    {
        std::lock_guard guard(state->lock);
        // The shared state is cleared only if it still names this window; a newer pop-up's
        // registration is left alone.
        if (state->popup == this) {
            state->popup = nullptr;
            state->messenger = Messenger();
        }
    }
    Desktop::Get().ReleaseGrab(this);
    // Copy what is sent: Quit() below detaches the view that holds the entry.
    std::unique_ptr<Message> message;
    Messenger target;
    // Without a choice, or with an item that has no message, the menu just closes.
    if (chosen && chosen->message) {
        message = std::make_unique<Message>(*chosen->message);
        target = chosen->target;
    }
    Quit(); // from the window thread: the window ends after this message
    if (message)
        target.SendMessage(*message);
}

} // namespace os
