/*
 * Builds a small message window sized to its contents and reports which button ended it. The
 * constructor splits the text into lines, copies the picture, measures both and lays out the
 * buttons from the right edge. Go then stores the invoker, shows the window and posts a message
 * that focuses the last button. A click or a key ends as the same button message in HandleMessage,
 * which passes the button's index to the invoker and then quits.
 */
#include "gui/widgets/Alert.h"

#include <cmath>
#include <cstring>

#include "graphics/Painter.h"
#include "gui/AccessibleNode.h"
#include "gui/widgets/AlertIcon.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

namespace {

constexpr int32_t ALERT_BUTTON = 0x616c'7274;        // 'alrt': "which" is the button pressed
constexpr int32_t ALERT_FOCUS_DEFAULT = 0x616c'7466; // 'altf': focus the default button
constexpr float MARGIN = 12;
constexpr float PICTURE_GAP = 14;
constexpr float BUTTON_GAP = 8;
constexpr float MIN_BUTTON_WIDTH = 72;
constexpr float FONT_SIZE = 12;

// Empty lines are kept: "a\n\nb" gives "a", "" and "b", and an empty text gives one empty line, so
// the result holds at least one line.
std::vector<String> SplitLines(const String& text) {
    std::vector<String> lines;
    size_t start = 0;
    const std::string& all = text.str();
    while (true) {
        const size_t end = all.find('\n', start);
        lines.emplace_back(all.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// Rounded up to whole pixels. TextHeight and Paint both use this value, so the height the window
// reserves matches where the lines are drawn.
float LineSpacing() {
    float ascent = 0, descent = 0, gap = 0;
    Painter::FontMetrics(FONT_SIZE, false, &ascent, &descent, &gap);
    return std::ceil(ascent + descent + gap);
}

// Gives the alert a picture of its own, so the caller's bitmap need not outlive the constructor. A
// null or empty source gives null, which Build treats as no picture.
std::unique_ptr<Bitmap> CopyBitmap(Bitmap* source) {
    if (source == nullptr || source->GetSize().x <= 0 || source->GetSize().y <= 0)
        return nullptr;
    auto copy =
        std::make_unique<Bitmap>(source->GetSize().x, source->GetSize().y, source->GetColorSpace());
    const uint8_t* from = source->LockRaster();
    uint8_t* to = copy->LockRaster();
    // Copies the raster as one block, row padding included, which needs both bitmaps to have the
    // same bytes per row; the copy is therefore made with the source's size and colour space.
    std::memcpy(to, from, size_t(source->GetBytesPerRow()) * size_t(source->GetSize().y));
    copy->UnlockRaster();
    source->UnlockRaster();
    return copy;
}

} // namespace

// Paints the picture and the text; the buttons are its children.
class Alert::Content : public View {
public:
    // The scale is a divisor in the size calculations, so zero, negative, infinite and NaN values
    // are replaced by 1.
    Content(const Rect& frame, const String& text, std::unique_ptr<Bitmap> picture,
            float pictureScale)
        : View(frame, "alert_content", FOLLOW_ALL, WID_WILL_DRAW), lines(SplitLines(text)),
          picture(std::move(picture)),
          pictureScale(pictureScale > 0 && std::isfinite(pictureScale) ? pictureScale : 1) {
        SetFontSize(FONT_SIZE);
    }

    // The text, as a label that reads it all.
    void DescribeAccessible(AccessibleNode* node) const override {
        View::DescribeAccessible(node);
        node->role = AccessibleRole::Label;
        for (const String& line : lines)
            node->text += (node->text.empty() ? "" : "\n") + line.str();
        node->name = node->text;
        node->hasText = true;
    }

    // Size in view pixels, rounded up: 64 picture pixels at scale 2 take 32, and 33 take 17.
    float PictureWidth() const {
        return picture ? std::ceil(float(picture->GetSize().x) / pictureScale) : 0;
    }
    float PictureHeight() const {
        return picture ? std::ceil(float(picture->GetSize().y) / pictureScale) : 0;
    }
    float TextLeft() const { return MARGIN + (picture ? PictureWidth() + PICTURE_GAP : 0); }
    float TextWidth() const {
        float widest = 0;
        for (const String& line : lines)
            widest = std::max(widest, std::ceil(Painter::StringWidth(line, FONT_SIZE, false)));
        return widest;
    }
    float TextHeight() const { return float(lines.size()) * LineSpacing(); }

    void Paint(const Rect&) override {
        FillRect(GetBounds(), get_default_color(COL_NORMAL));
        if (picture) {
            SetDrawingMode(DM_BLEND);
            const Rect place(MARGIN, MARGIN, MARGIN + PictureWidth() - 1,
                             MARGIN + PictureHeight() - 1);
            DrawBitmap(picture.get(), picture->GetBounds(), place);
            SetDrawingMode(DM_COPY);
        }
        const FontHeight font = GetFontHeight();
        // Centre a short text on the picture; a longer one starts at the top.
        float top = MARGIN;
        // A picture 32 high beside a single line of 16 moves the text down by 8, from 12 to 20.
        if (TextHeight() < PictureHeight())
            top += std::round((PictureHeight() - TextHeight()) / 2);
        SetFgColor(get_default_color(COL_TEXT));
        for (size_t i = 0; i < lines.size(); ++i) {
            const float baseline = std::round(top + float(i) * LineSpacing() + font.ascender);
            DrawString(Point(TextLeft(), baseline), lines[i]);
        }
    }

private:
    std::vector<String> lines;
    std::unique_ptr<Bitmap> picture;
    float pictureScale; // the picture's pixels per pixel of the view
};

Alert::Alert(const String& title, const String& text, const std::vector<String>& labels,
             Bitmap* picture, int iconKind, int flags, float pictureScale)
    : Window(Rect(0, 0, 199, 99), "alert", title, WND_NOT_RESIZABLE | WND_DIALOG), text(text) {
    (void)flags;
    Build(labels, picture, iconKind, pictureScale);
}

Alert::~Alert() = default;

void Alert::Build(const std::vector<String>& labels, Bitmap* picture, int iconKind,
                  float pictureScale) {
    std::unique_ptr<Bitmap> shown = CopyBitmap(picture);
    if (!shown) {
        pictureScale = 1; // the information sign is drawn for the window's own pixels
        if (iconKind == ICON_INFO)
            shown = MakeInfoIcon();
    }
    auto* content = new Content(Rect(0, 0, 10, 10), text, std::move(shown), pictureScale);

    std::vector<Button*> made;
    float buttonsWidth = 0;
    float buttonHeight = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* message = new Message(ALERT_BUTTON);
        message->AddInt32("which", int32_t(i));
        auto* button = new Button(Rect(0, 0, 10, 10), String::Format("alert_button_%zu", i),
                                  labels[i], message, FOLLOW_RIGHT | FOLLOW_BOTTOM);
        const Point size = button->GetPreferredSize(false);
        buttonHeight = std::max(buttonHeight, size.y);
        // A button is at least 72 wide: two short ones need 72 + 8 + 72 = 152, which with both
        // margins makes 176, so the window's minimum width of 220 applies.
        buttonsWidth += std::max(MIN_BUTTON_WIDTH, size.x) + (i > 0 ? BUTTON_GAP : 0);
        made.push_back(button);
    }
    const float bodyHeight = std::max(content->TextHeight(), content->PictureHeight());
    const float width =
        std::max(content->TextLeft() + content->TextWidth() + MARGIN, buttonsWidth + 2 * MARGIN);
    const float height = MARGIN + bodyHeight + (made.empty() ? 0 : MARGIN + buttonHeight) + MARGIN;
    const float w = std::max(220.0f, std::ceil(width));
    const float h = std::ceil(height);
    SetFrame(Rect(0, 0, w - 1, h - 1));
    content->SetFrame(Rect(0, 0, w - 1, h - 1));

    float right = w - MARGIN;
    // Goes from the last button to the first, as positions are counted from the right edge. In a
    // window 220 wide with two buttons of 72, the last covers 136 to 207 and the one before it 56
    // to 127, leaving 8 pixels between them.
    for (size_t i = made.size(); i-- > 0;) {
        const float buttonWidth = std::max(MIN_BUTTON_WIDTH, made[i]->GetPreferredSize(false).x);
        made[i]->SetFrame(
            Rect(right - buttonWidth, h - MARGIN - buttonHeight, right - 1, h - MARGIN - 1));
        right -= buttonWidth + BUTTON_GAP;
    }
    // The buttons join the content view only once it has its final frame: they follow its right
    // and bottom edges, and a resize after that would move them.
    for (Button* button : made) {
        content->AddChild(button);
        buttons.push_back(button);
    }
    AddChild(content);
}

Button* Alert::GetButton(int index) const {
    return index >= 0 && index < int(buttons.size()) ? buttons[size_t(index)] : nullptr;
}

// The invoker must be in place before Show, since a button can be pressed from then on. Focus is
// requested by message because the shown alert belongs to its own thread, and this call may come
// from another.
void Alert::Go(Invoker* newInvoker) {
    invoker.reset(newInvoker);
    CenterInScreen();
    Show(true);
    if (!buttons.empty())
        PostMessage(ALERT_FOCUS_DEFAULT, this);
}

// Return presses the focused button (the last one until Tab moves on), Escape the last one,
// which is the one that answers "no" where there is a choice; a button's marked letter works
// alone, since an alert has no field to type it into, and with Alt as everywhere.
bool Alert::KeyShortcut(const String& text, const String& raw, uint32_t qualifiers) {
    if (buttons.empty() || (qualifiers & QUAL_CTRL) != 0)
        return false;
    if (text == KEY_ESCAPE) {
        buttons.back()->Click();
        return true;
    }
    if (text == KEY_ENTER || text == "\r") {
        auto* focused = dynamic_cast<Button*>(GetFocusChild());
        (focused != nullptr ? focused : buttons.back())->Click();
        return true;
    }
    return Button::PressMnemonic(GetTopView(), raw.empty() ? text.c_str() : raw.c_str());
}

void Alert::HandleMessage(Message* message) {
    if (message->GetCode() == ALERT_FOCUS_DEFAULT) {
        // Go posts this message only when there are buttons, so back() has an element to return.
        buttons.back()->MakeFocus(true);
        return;
    }
    int32_t which = -1;
    if (message->GetCode() != ALERT_BUTTON || message->FindInt32("which", &which) != OK)
        return;
    // Without an invoker, or with one that has no message, nothing is sent but the alert still
    // closes. Quit comes last because the window deletes itself.
    if (invoker != nullptr && invoker->GetMessage() != nullptr) {
        Message extra;
        extra.AddInt32("which", which);
        invoker->Invoke(&extra);
    }
    Quit();
}

} // namespace os

namespace os {

// The text is read from the alert's label (its content view); said again as the alert's
// description, a screen reader reads it twice.
void Alert::DescribeAccessible(AccessibleNode* node) const {
    Window::DescribeAccessible(node);
    node->role = AccessibleRole::Alert;
}

} // namespace os
