/*
 * Reports a spacer's limits to the layout tree as its size along one axis and zero across it. The
 * constructors raise a maximum that is below the minimum, so 10 and 4 give a fixed gap of 10.
 */
#include "gui/layout/LayoutSpacer.h"

#include <algorithm>

namespace os {

VLayoutSpacer::VLayoutSpacer(const String& name, float minimum, float maximum, LayoutNode* parent,
                             float weight)
    : LayoutNode(name, weight, parent), minimum(minimum), maximum(std::max(minimum, maximum)) {}

void VLayoutSpacer::MeasureContent(Point* minSize, Point* maxSize) const {
    *minSize = Point(0, minimum);
    *maxSize = Point(0, maximum);
}

HLayoutSpacer::HLayoutSpacer(const String& name, float minimum, float maximum, LayoutNode* parent,
                             float weight)
    : LayoutNode(name, weight, parent), minimum(minimum), maximum(std::max(minimum, maximum)) {}

void HLayoutSpacer::MeasureContent(Point* minSize, Point* maxSize) const {
    *minSize = Point(minimum, 0);
    *maxSize = Point(maximum, 0);
}

} // namespace os
