// os::VLayoutSpacer and os::HLayoutSpacer: empty nodes that keep a gap between siblings.
//
// A vertical spacer's height (a horizontal spacer's width) stays between its minimum and its
// maximum; equal values make a gap of fixed size. Across the axis a spacer asks for nothing.
// Threading and ownership as for os::LayoutNode.
#pragma once

#include "gui/layout/LayoutNode.h"

namespace os {

class VLayoutSpacer : public LayoutNode {
public:
    VLayoutSpacer(const String& name, float minimum, float maximum = LAYOUT_UNLIMITED,
                  LayoutNode* parent = nullptr, float weight = 1.0f);

protected:
    void MeasureContent(Point* minSize, Point* maxSize) const override;

private:
    float minimum;
    float maximum;
};

class HLayoutSpacer : public LayoutNode {
public:
    HLayoutSpacer(const String& name, float minimum, float maximum = LAYOUT_UNLIMITED,
                  LayoutNode* parent = nullptr, float weight = 1.0f);

protected:
    void MeasureContent(Point* minSize, Point* maxSize) const override;

private:
    float minimum;
    float maximum;
};

} // namespace os
