// os::View: a rectangle of a window that draws itself and reacts to input.
//
// Threading: every hook runs on the thread of the window that holds the view, with the
// window locked. Code on another thread locks the window before it touches a view.
// Ownership: a view owns its children and deletes them; a window owns its top view.
#pragma once

#include <vector>

#include "core/Geometry.h"
#include "core/Handler.h"
#include "core/InputCodes.h"
#include "core/Message.h"
#include "graphics/Color.h"

namespace os {

class Bitmap;
class Window;
struct AccessibleNode;
struct AccessibleRequest;
class Painter;

// Which edges of the parent a view's edges follow when the parent is resized.
enum : uint32_t {
    FOLLOW_NONE = 0,
    FOLLOW_LEFT = 0x01,
    FOLLOW_RIGHT = 0x02,
    FOLLOW_TOP = 0x04,
    FOLLOW_BOTTOM = 0x08,
    FOLLOW_ALL = 0x0f,
};

// View flags.
enum : uint32_t {
    WID_FULL_UPDATE_ON_H_RESIZE = 0x01,
    WID_FULL_UPDATE_ON_V_RESIZE = 0x02,
    WID_WILL_DRAW = 0x04,        // the view paints itself
    WID_TRANSPARENT = 0x08,      // the parent's pixels show where the view does not paint
    WID_CLEAR_BACKGROUND = 0x10, // the background colour is filled before Paint
};

// Drawing modes.
enum drawing_mode : int {
    DM_COPY = 0,   // source pixels replace the destination
    DM_OVER = 1,   // fully transparent source pixels are skipped, the rest copied
    DM_INVERT = 2, // the destination's colour channels are inverted
    DM_BLEND = 4,  // source alpha composited over the destination (Porter-Duff over)
};

class View : public Handler {
public:
    View(const Rect& frame, const String& name, uint32_t resizeMask = FOLLOW_LEFT | FOLLOW_TOP,
         uint32_t flags = WID_WILL_DRAW);
    ~View() override;

    // --- Hooks -----------------------------------------------------------------------
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    virtual void Paint(const Rect& updateRect);
    virtual void MouseMove(const Point& position, int transition, uint32_t buttons,
                           Message* dragData);
    virtual void MouseDown(const Point& position, uint32_t buttons);
    virtual void MouseUp(const Point& position, uint32_t buttons, Message* dragData);
    virtual void WheelMoved(const Point& delta); // y > 0: scroll down
    // `text` is the UTF-8 text of the key (or a KEY_* name for keys without text).
    virtual void KeyDown(const char* text, const char* rawText, uint32_t qualifiers);
    virtual void KeyUp(const char* text, const char* rawText, uint32_t qualifiers);
    virtual void Activated(bool isActive); // keyboard focus gained or lost
    virtual void FrameMoved(const Point& delta);
    virtual void FrameSized(const Point& delta);
    virtual Point GetPreferredSize(bool largest) const; // default: the frame's size
    // True when the view takes Tab and Shift+Tab itself (a text editor) instead of letting
    // them move the keyboard focus to the next or previous tab stop.
    virtual bool ConsumesTab() const { return false; }

    // --- Accessibility (gui/AccessibleNode.h) ---------------------------------------
    // What assistive technology is told about the view. The default is a panel with the
    // view's extents and its focus and visibility; widgets call it, then add their role,
    // name, actions and the parts they draw themselves. Child views follow the parts.
    virtual void DescribeAccessible(AccessibleNode* node) const;
    // Carries out a request for the view's node or one of its parts; false when it has no
    // such action.
    virtual bool PerformAccessible(const AccessibleRequest& request);

    // --- Tree ------------------------------------------------------------------------
    void AddChild(View* child, bool assignHandler = true); // takes ownership
    void RemoveChild(View* child);                         // gives ownership back
    View* GetParent() const { return parent; }
    Window* GetWindow() const { return window; }
    const std::vector<View*>& GetChildren() const { return children; }
    View* FindView(const String& name); // this view or a descendant

    // --- Geometry --------------------------------------------------------------------
    Rect GetFrame() const { return frame; } // in the parent's coordinates
    Rect GetBounds() const { return frame.Bounds() + scrollOffset; }
    void SetFrame(const Rect& newFrame);
    void MoveTo(const Point& position);
    void ResizeTo(float width, float height);
    Point ConvertToScreen(const Point& point) const;
    Point ConvertFromScreen(const Point& point) const;
    Point ConvertToWindow(const Point& point) const;
    Point ConvertFromWindow(const Point& point) const;
    Rect ConvertToWindow(const Rect& rect) const;
    void ScrollTo(const Point& offset); // the bounds' top-left corner
    Point GetScrollOffset() const { return scrollOffset; }
    uint32_t GetResizeMask() const { return resizeMask; }
    uint32_t GetFlags() const { return flags; }
    bool IsVisible() const { return visible; }
    void Show(bool show = true);

    // --- Focus -----------------------------------------------------------------------
    void MakeFocus(bool focus = true);
    bool HasFocus() const;
    void SetTabStop(bool stop) { tabStop = stop; } // Tab moves focus only between tab stops
    bool IsTabStop() const { return tabStop; }

    // --- Drawing (only inside Paint, or with the window locked; then Flush) ----------
    void SetFgColor(const Color32_s& colour) { fgColor = colour; }
    void SetFgColor(int r, int g, int b, int a = 255) { fgColor = Color32_s(r, g, b, a); }
    void SetBgColor(const Color32_s& colour) { bgColor = colour; }
    Color32_s GetFgColor() const { return fgColor; }
    Color32_s GetBgColor() const { return bgColor; }
    void SetDrawingMode(drawing_mode mode) { drawingMode = mode; }
    drawing_mode GetDrawingMode() const { return drawingMode; }
    void MovePenTo(const Point& position) { penPosition = position; }
    Point GetPenPosition() const { return penPosition; }
    void DrawLine(const Point& from, const Point& to); // both end pixels included
    void DrawLine(const Point& to);                    // from the pen position
    void StrokeRect(const Rect& rect);                 // one-pixel outline
    void FillRect(const Rect& rect);                   // in the foreground colour
    void FillRect(const Rect& rect, const Color32_s& colour);
    void EraseRect(const Rect& rect); // in the background colour
    // Text at the pen position (baseline); the pen moves past it.
    void DrawString(const String& text);
    void DrawString(const Point& baseline, const String& text);
    float GetStringWidth(const String& text) const;
    struct FontHeight {
        float ascender;
        float descender;
        float lineGap;
    };
    FontHeight GetFontHeight() const;
    void SetFontSize(float pixels) { fontSize = pixels; }
    float GetFontSize() const { return fontSize; }
    void SetFontBold(bool bold) { fontBold = bold; }
    bool IsFontBold() const { return fontBold; }
    // Draws `source`'s rectangle into `destination` (same size: a blit) in the drawing mode.
    void DrawBitmap(const Bitmap* bitmap, const Rect& source, const Rect& destination);

    // Damage: Invalidate collects, Flush paints what is damaged and presents it.
    void Invalidate(const Rect& rect, bool recursive = false);
    void Invalidate(bool recursive = false);
    void Flush();
    void Sync(); // Flush and wait until presented

    // Starts dragging `data` with `bitmap` under the pointer at `hotSpot`. The window system
    // has no drag and drop yet: the call is accepted and nothing is dragged.
    void BeginDrag(Message* data, const Point& hotSpot, const Bitmap* bitmap,
                   Handler* replyTarget = nullptr);

    // The painter the drawing calls use; valid inside Paint. Null outside a window.
    Painter* GetPainter() const;

private:
    friend class Window;
    // Joins or leaves a window with the whole subtree; runs the attach/detach hooks.
    void SetWindow(Window* newWindow);
    void AttachTree(Window* newWindow);
    void DetachTree();
    void LayoutChildren(const Point& delta);
    Painter* BeginDraw(); // the window's painter, set up for this view; null outside
    void DamageInParent(const Rect& frameInParent);

    Rect frame;
    Point scrollOffset;
    uint32_t resizeMask;
    uint32_t flags;
    bool visible = true;
    bool tabStop = false;
    View* parent = nullptr;      // observer
    Window* window = nullptr;    // observer
    std::vector<View*> children; // owned
    Color32_s fgColor{0, 0, 0, 255};
    Color32_s bgColor{255, 255, 255, 255};
    drawing_mode drawingMode = DM_COPY;
    Point penPosition;
    float fontSize = 12.0f;
    bool fontBold = false;
};

} // namespace os
