/*
 * Edits one line of UTF-8 text, with caret and anchor as byte offsets that enclose the selection.
 * Keys, the mouse and pasted text change the text or move the caret and then go through Changed,
 * which scrolls the caret into view and asks for a repaint. A paste takes two steps: the
 * clipboard's answer is sent back to the view as a message, and HandleMessage inserts it. The
 * position helpers step over continuation bytes, so the caret moves by whole code points.
 */
#include "gui/widgets/TextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Messenger.h"
#include "gui/Window.h"
#include "gui/layout/LayoutNode.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/Clipboard.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

namespace {

constexpr int32_t PASTE_TEXT = 0x7478'7076; // 'txpv': the clipboard's answer to a paste
constexpr float FRAME = 2;                  // the sunken edge

// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits tell them from the first
// byte of a code point.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Passes the lead byte and its continuation bytes: in "aé" (61 c3 a9) position 1 leads to 3. At
// the end it stays at the end.
size_t NextPosition(const std::string& text, size_t position) {
    if (position >= text.size())
        return text.size();
    ++position;
    while (position < text.size() && IsContinuation(text[position]))
        ++position;
    return position;
}

size_t PreviousPosition(const std::string& text, size_t position) {
    if (position == 0)
        return 0;
    --position;
    while (position > 0 && IsContinuation(text[position]))
        --position;
    return position;
}

// The end of the text counts as a boundary and is kept. In "aé" offset 2 falls inside the second
// character and becomes 1, while 9 is clamped to 3.
size_t SnapToCodePoint(const std::string& text, size_t position) {
    position = std::min(position, text.size());
    while (position > 0 && position < text.size() && IsContinuation(text[position]))
        --position;
    return position;
}

// One line: line breaks and other control characters become blanks.
std::string SingleLine(const std::string& text) {
    // Working bytewise is enough, since the bytes of a multi-byte code point are all 0x80 or
    // above. The length stays the same: a CR LF pair becomes two blanks.
    std::string line = text;
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return line;
}

} // namespace

TextView::TextView(const Rect& frame, const String& name, const String& initial,
                   uint32_t resizeMask, uint32_t flags)
    : View(frame, name, resizeMask, flags | WID_WILL_DRAW), text(SingleLine(initial.str())) {
    caret = anchor = text.size();
    SetTabStop(true);
}

TextView::~TextView() = default;

void TextView::SetValue(const String& value, bool update) {
    text = SingleLine(value.str());
    caret = anchor = text.size();
    // The old offset belongs to the old text, so scrolling starts again from 0 before the caret is
    // brought into view.
    scrollX = 0;
    ScrollToCaret();
    if (update)
        Invalidate();
}

void TextView::Clear(bool update) {
    SetValue("", update);
}

void TextView::GetSelection(size_t* start, size_t* end) const {
    *start = std::min(caret, anchor);
    *end = std::max(caret, anchor);
}

// The first argument becomes the anchor and the second the caret, so a start beyond the end
// selects the same text with the caret at its left.
void TextView::Select(size_t start, size_t end) {
    anchor = SnapToCodePoint(text, start);
    caret = SnapToCodePoint(text, end);
    Changed();
}

void TextView::SelectAll() {
    Select(0, text.size());
}

String TextView::GetSelectedText() const {
    size_t start, end;
    GetSelection(&start, &end);
    return String(text.substr(start, end - start));
}

void TextView::Copy() const {
    if (caret != anchor)
        Clipboard::SetText(GetSelectedText());
}

// With nothing selected, Copy leaves the clipboard alone and the deletion erases zero bytes.
void TextView::Cut() {
    Copy();
    DeleteSelection();
    Changed();
}

void TextView::Paste() {
    // The callback captures a Messenger instead of the view and edits nothing itself; the text
    // changes only when the message is handled.
    Messenger self(this);
    Clipboard::GetText([self](bool ok, const String& pasted) {
        if (!ok || pasted.empty())
            return;
        Message answer(PASTE_TEXT);
        answer.AddString("text", pasted);
        self.SendMessage(answer, nullptr, 0);
    });
}

// Deleting first puts the caret at the start of the selection, where the new text belongs: "abcd"
// with "bc" selected and "X" inserted gives "aXd" with the caret at 2.
void TextView::InsertText(const String& inserted) {
    DeleteSelection();
    const std::string line = SingleLine(inserted.str());
    text.insert(caret, line);
    caret = anchor = caret + line.size();
    Changed();
}

void TextView::SetMessage(Message* newMessage) {
    message.reset(newMessage);
}

// Leaves scrolling and repainting to the caller, which has to call Changed afterwards.
void TextView::DeleteSelection() {
    size_t start, end;
    GetSelection(&start, &end);
    text.erase(start, end - start);
    caret = anchor = start;
}

// The position must already be a code point boundary, as it is not snapped here. When extending,
// the anchor stays where it is.
void TextView::MoveCaret(size_t position, bool extend) {
    caret = position;
    if (!extend)
        anchor = caret;
    Changed();
}

void TextView::Changed() {
    ScrollToCaret();
    Invalidate();
}

float TextView::CaretX(size_t position) const {
    return FRAME + look::TEXT_MARGIN - scrollX + GetStringWidth(text.substr(0, position));
}

// Moves the text only as far as needed: with 100 pixels visible, scrollX 0 and the caret at 180,
// scrollX becomes 80.
void TextView::ScrollToCaret() {
    const float visible = GetBounds().Width() + 1 - 2 * (FRAME + look::TEXT_MARGIN);
    if (visible <= 0)
        return;
    const float caretOffset = GetStringWidth(text.substr(0, caret));
    if (caretOffset - scrollX > visible)
        scrollX = caretOffset - visible;
    if (caretOffset < scrollX)
        scrollX = caretOffset;
    // Never leave empty room at the right while text is hidden at the left.
    const float textWidth = GetStringWidth(text);
    // If deleting shrinks the text from 250 to 120 pixels with 100 visible, scrollX can be at most
    // 20. A text narrower than the view gives a negative limit, which the max turns into 0.
    scrollX = std::max(0.0f, std::min(scrollX, textWidth - visible));
    if (caretOffset < scrollX)
        scrollX = caretOffset;
}

// Tries each code point boundary and keeps the nearest, so a click on the right half of a
// character lands after it. On a tie the earlier boundary wins.
size_t TextView::PositionAt(float x) const {
    size_t best = 0;
    float bestDistance = std::abs(CaretX(0) - x);
    for (size_t position = NextPosition(text, 0); position <= text.size();
         position = NextPosition(text, position)) {
        const float distance = std::abs(CaretX(position) - x);
        if (distance < bestDistance) {
            best = position;
            bestDistance = distance;
        }
        // NextPosition stays at the end once it gets there, so the loop condition alone would
        // never stop. This also ends the single pass over an empty text.
        if (position == text.size())
            break;
    }
    return best;
}

void TextView::Paint(const Rect&) {
    const Rect bounds = GetBounds();
    const bool focused = HasFocus();
    FillRect(bounds, get_default_color(COL_TEXT_BACKGROUND));
    look::DrawSunkenFrame(this, bounds, focused);
    const Rect inside(bounds.left + FRAME, bounds.top + FRAME, bounds.right - FRAME,
                      bounds.bottom - FRAME);
    const float baseline = look::CentredBaseline(this, bounds);
    const float lineHeight = look::LineHeight(this);
    const float lineTop = std::round(baseline - GetFontHeight().ascender);
    look::ClipScope clip(this, inside);
    size_t start, end;
    GetSelection(&start, &end);
    if (start != end) {
        // The right edge is inclusive, hence the 1 taken off: the fill stops just before the
        // column where a caret at the end would stand.
        const Rect selection(std::round(CaretX(start)), lineTop, std::round(CaretX(end)) - 1,
                             lineTop + lineHeight - 1);
        FillRect(selection & inside, get_default_color(focused ? COL_SELECTION : COL_SHINE));
    }
    SetFgColor(get_default_color(COL_TEXT));
    // The whole text is drawn from its scrolled start, which may lie left of the view; the clip
    // cuts off what falls outside the frame.
    DrawString(Point(std::round(CaretX(0)), baseline), String(text));
    if (focused) {
        const float x = std::round(CaretX(caret));
        if (x >= inside.left && x <= inside.right)
            FillRect(Rect(x, lineTop, x, lineTop + lineHeight - 1), get_default_color(COL_TEXT));
    }
}

void TextView::MouseDown(const Point& position, uint32_t buttons) {
    if ((buttons & MOUSE_BUT_PRIMARY) == 0)
        return;
    MakeFocus(true);
    dragging = true;
    // The qualifiers of a click are not passed to MouseDown; Shift+click is taken from the
    // shift state the window last saw in a key event.
    MoveCaret(PositionAt(position.x), shiftHeld);
    Flush();
}

void TextView::MouseMove(const Point& position, int, uint32_t buttons, Message*) {
    if (!dragging || (buttons & MOUSE_BUT_PRIMARY) == 0)
        return;
    const size_t position_ = PositionAt(position.x);
    if (position_ != caret) {
        MoveCaret(position_, true);
        Flush();
    }
}

void TextView::MouseUp(const Point&, uint32_t, Message*) {
    dragging = false;
}

void TextView::KeyDown(const char* keyText, const char* rawText, uint32_t qualifiers) {
    const std::string key = keyText != nullptr ? keyText : "";
    const std::string rawKey = rawText != nullptr ? rawText : key;
    // Recorded before the early returns, so that an event without text also updates the state that
    // a later click reads.
    shiftHeld = (qualifiers & QUAL_SHIFT) != 0;
    if (key.empty())
        return;
    if ((qualifiers & QUAL_ALT) != 0) {
        if (GetWindow() == nullptr || !Button::PressMnemonic(GetWindow()->GetTopView(), rawText))
            View::KeyDown(keyText, rawText, qualifiers);
        return;
    }
    if ((qualifiers & QUAL_CTRL) != 0) {
        if (!HandleControlKey(rawKey))
            View::KeyDown(keyText, rawText, qualifiers);
        return;
    }
    // Comes before the control character test below, which would pass 0x7f on instead of letting
    // it erase.
    if (HandleEditingKey(key, qualifiers))
        return;
    if (key == KEY_ENTER || key == "\r") {
        // The message is passed by reference and stays with the field, so each Enter can send it
        // again. Enter is consumed even when there is none.
        if (message != nullptr && GetWindow() != nullptr)
            GetWindow()->PostMessage(*message, GetWindow(), nullptr, 0);
        return;
    }
    // Control characters go to the base class, because InsertText would turn them into blanks. The
    // unsigned cast keeps UTF-8 lead bytes from counting as below 0x20.
    if (key == KEY_TAB || key == KEY_ESCAPE || key.empty() ||
        static_cast<unsigned char>(key[0]) < 0x20 || key[0] == 0x7f) {
        View::KeyDown(keyText, rawText, qualifiers);
        return;
    }
    InsertText(key);
}

// Returns false for a key it does not handle, so that KeyDown goes on with it. Without Shift, Left
// and Right first collapse a selection to its near end: with bytes 1 to 3 selected, Left goes to 1
// and Right to 3.
bool TextView::HandleEditingKey(const std::string& key, uint32_t qualifiers) {
    const bool extend = (qualifiers & QUAL_SHIFT) != 0;
    if (key == KEY_LEFT) {
        if (caret != anchor && !extend)
            MoveCaret(std::min(caret, anchor), false);
        else
            MoveCaret(PreviousPosition(text, caret), extend);
    } else if (key == KEY_RIGHT) {
        if (caret != anchor && !extend)
            MoveCaret(std::max(caret, anchor), false);
        else
            MoveCaret(NextPosition(text, caret), extend);
    } else if (key == KEY_HOME) {
        MoveCaret(0, extend);
    } else if (key == KEY_END) {
        MoveCaret(text.size(), extend);
    } else if (key == KEY_BACKSPACE || key == "\x7f") {
        // With no selection, the anchor steps back one code point to make one, so a single
        // deletion path serves both cases: in "aé" with the caret at 3, both bytes of the last
        // character go.
        if (caret == anchor)
            anchor = PreviousPosition(text, caret);
        DeleteSelection();
        Changed();
    } else if (key == KEY_DELETE) {
        if (caret == anchor)
            anchor = NextPosition(text, caret);
        DeleteSelection();
        Changed();
    } else {
        return false;
    }
    return true;
}

bool TextView::HandleControlKey(const std::string& rawKey) {
    if (rawKey == "a" || rawKey == "A")
        SelectAll();
    else if (rawKey == "c" || rawKey == "C")
        Copy();
    else if (rawKey == "x" || rawKey == "X")
        Cut();
    else if (rawKey == "v" || rawKey == "V")
        Paste();
    else
        return false;
    return true;
}

void TextView::KeyUp(const char* keyText, const char* rawText, uint32_t qualifiers) {
    // Without this, a click after Shift is released would still extend the selection.
    shiftHeld = (qualifiers & QUAL_SHIFT) != 0;
    View::KeyUp(keyText, rawText, qualifiers);
}

// The frame, the selection colour and the caret depend on the focus, so a change of activation
// repaints them.
void TextView::Activated(bool) {
    Invalidate();
}

void TextView::HandleMessage(Message* received) {
    if (received->GetCode() != PASTE_TEXT) {
        View::HandleMessage(received);
        return;
    }
    String pasted;
    if (received->FindString("text", &pasted) == OK) {
        InsertText(pasted);
        Flush();
    }
}

// The width is fixed and does not follow the text, so typing does not change the size the field
// asks for.
Point TextView::GetPreferredSize(bool largest) const {
    const float height = look::LineHeight(this) + 2 * look::TEXT_MARGIN;
    return Point(largest ? LAYOUT_UNLIMITED : 60, height);
}

} // namespace os
