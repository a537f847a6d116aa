// Painting: the gradient band along the top of the view, then the icon over it.
#include <algorithm>

#include "dockview/ColourFunctions.h"
#include "dockview/DockDawnrun.h"

namespace {

constexpr float MIX_WEIGHT = 0.5f;

os::Color32_s RowColour(const os::Color32_s& top, int stepRed, int stepGreen, int stepBlue,
                        int row) {
    return os::Color32_s(top.red - row * stepRed, top.green - row * stepGreen,
                         top.blue - row * stepBlue, top.alpha);
}

} // namespace

void DockDawnrun::Paint(const os::Rect& updateRect) {
    PaintGradient(updateRect);
    SetDrawingMode(os::DM_BLEND);
    if (filteredIcon && !showPlainIcon)
        DrawIcon(filteredIcon.get());
    else if (icon)
        DrawIcon(icon.get());
    SetDrawingMode(os::DM_COPY);
    showsStartingMark = IsLaunchPending();
    if (showsStartingMark)
        PaintStartingMark();
}

// A still mark in the icon's lower right corner, not an animation: a launch that takes its
// full time costs no wake-up beyond the one that takes the mark away.
void DockDawnrun::PaintStartingMark() {
    const os::Point size = GetPreferredSize(false);
    const os::Rect mark(size.x - STARTING_MARK_SIZE, size.y - STARTING_MARK_SIZE, size.x - 1,
                        size.y - 1);
    // A dark rim keeps it apart from any icon's colours.
    SetFgColor(os::get_default_color(os::COL_SHADOW));
    FillRect(mark);
    SetFgColor(os::get_default_color(os::COL_SEL_WND_BORDER));
    FillRect(os::Rect(mark.left + 1, mark.top + 1, mark.right - 1, mark.bottom - 1));
}

void DockDawnrun::DrawIcon(os::BitmapImage* image) {
    os::Rect pixels = image->GetBounds();
    if (!pixels.IsValid())
        return; // an icon that failed to decode is 0 x 0
    // The large icon covers the place of the small one: its pixels are the display's own.
    os::Point size = GetPreferredSize(false);
    DrawBitmap(image->GetBitmap(), pixels, os::Rect(0, 0, size.x - 1, size.y - 1));
}

void DockDawnrun::PaintGradient(const os::Rect& updateRect) {
    os::Color32_s top = BlendColours(os::get_default_color(os::COL_SHINE),
                                     os::get_default_color(os::COL_NORMAL_WND_BORDER), MIX_WEIGHT);
    SetFgColor(Tint(os::get_default_color(os::COL_SHADOW), MIX_WEIGHT));
    os::Color32_s bottom =
        BlendColours(os::get_default_color(os::COL_SHADOW),
                     os::get_default_color(os::COL_NORMAL_WND_BORDER), MIX_WEIGHT);
    // Integer division truncates toward zero, so no row's colour leaves the top..bottom range.
    int stepRed = (int(top.red) - int(bottom.red)) / GRADIENT_ROWS;
    int stepGreen = (int(top.green) - int(bottom.green)) / GRADIENT_ROWS;
    int stepBlue = (int(top.blue) - int(bottom.blue)) / GRADIENT_ROWS;

    os::Rect band(0, 0, GetBounds().right, GRADIENT_ROWS - 1);
    if (!updateRect.DoIntersect(band))
        return;
    // Rows above the view are clipped anyway; starting at 0 keeps the loop to the band.
    int first = int(std::max(0.0f, updateRect.top));
    int last = int(std::min(float(GRADIENT_ROWS - 1), updateRect.bottom));
    for (int row = first; row <= last; ++row) {
        SetFgColor(RowColour(top, stepRed, stepGreen, stepBlue, row));
        DrawLine(os::Point(updateRect.left, float(row)), os::Point(updateRect.right, float(row)));
    }
}
