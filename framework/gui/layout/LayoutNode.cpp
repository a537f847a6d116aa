/*
 * Computes the size limits of a tree of nodes and hands out a rectangle among them, ending in a
 * SetFrame call on the view of each leaf that has one. Measuring runs bottom-up and stores minSize
 * and maxSize in every node; placing runs top-down and reads those stored sizes without measuring
 * again. Layout() therefore does both in that order. The node's axis decides whether children are
 * stacked along one direction or laid over each other in the same space.
 */
#include "gui/layout/LayoutNode.h"

#include <cmath>
#include <numeric>

#include "gui/View.h"

namespace os {

namespace {

// Along and Across return references, so one piece of code can read and add to either coordinate
// for both stacking directions.
float& Along(Point& p, bool vertical) {
    return vertical ? p.y : p.x;
}
float& Across(Point& p, bool vertical) {
    return vertical ? p.x : p.y;
}
float Capped(float size) {
    return std::min(size, LAYOUT_UNLIMITED);
}

} // namespace

LayoutNode::LayoutNode(const String& name, float weight, LayoutNode* parent, View* view)
    : name(name), weight(weight), view(view) {
    if (parent != nullptr)
        parent->AddChild(this);
}

// A view that has a parent is left alone here; the node deletes only one that was never attached
// or has been detached again.
LayoutNode::~LayoutNode() {
    if (view != nullptr && view->GetParent() == nullptr)
        delete view;
}

void LayoutNode::AddChild(LayoutNode* child) {
    child->parent = this;
    children.emplace_back(child);
}

LayoutNode* LayoutNode::AddChild(View* childView, float childWeight) {
    // The parent is passed as null because the AddChild call below links the node; passing this
    // would add it twice.
    auto* node = new LayoutNode(childView->GetName(), childWeight, nullptr, childView);
    AddChild(node);
    return node;
}

// The four fields are edge thicknesses, not a rectangle. They take effect at the next measure and
// layout.
void LayoutNode::SetBorders(const Rect& newBorders) {
    borders = newBorders;
}

// Searches depth-first, this node before its children, so with duplicate names the first in that
// order wins. Returns null when none matches.
LayoutNode* LayoutNode::FindNode(const String& nodeName) {
    if (name == nodeName)
        return this;
    for (auto& child : children) {
        if (LayoutNode* found = child->FindNode(nodeName))
            return found;
    }
    return nullptr;
}

// Measures the whole subtree again on each call.
Point LayoutNode::GetMinSize() const {
    Measure();
    return minSize;
}

Point LayoutNode::GetMaxSize() const {
    Measure();
    return maxSize;
}

void LayoutNode::MeasureContent(Point* contentMin, Point* contentMax) const {
    // With no view there is no minimum and no real maximum, so such a node can soak up spare room
    // by its weight.
    if (view == nullptr) {
        *contentMin = Point(0, 0);
        *contentMax = Point(LAYOUT_UNLIMITED, LAYOUT_UNLIMITED);
        return;
    }
    *contentMin = view->GetPreferredSize(false);
    *contentMax = view->GetPreferredSize(true);
    // Place() passes these limits to std::clamp, which needs the minimum not to exceed the
    // maximum.
    contentMax->x = std::max(contentMax->x, contentMin->x);
    contentMax->y = std::max(contentMax->y, contentMin->y);
}

void LayoutNode::Measure() const {
    Point low(0, 0);
    Point high(0, 0);
    if (children.empty()) {
        MeasureContent(&low, &high);
    } else {
        const Axis axis = GetAxis();
        const bool vertical = axis == Axis::Vertical;
        for (const auto& child : children) {
            child->Measure();
            Point childMin = child->minSize;
            Point childMax = child->maxSize;
            // Children laid over each other need only the room of the largest, not the sum.
            if (axis == Axis::None) {
                low = Point(std::max(low.x, childMin.x), std::max(low.y, childMin.y));
                high = Point(std::max(high.x, childMax.x), std::max(high.y, childMax.y));
                continue;
            }
            Along(low, vertical) += Along(childMin, vertical);
            Along(high, vertical) = Capped(Along(high, vertical) + Along(childMax, vertical));
            Across(low, vertical) = std::max(Across(low, vertical), Across(childMin, vertical));
            Across(high, vertical) = std::max(Across(high, vertical), Across(childMax, vertical));
        }
    }
    const Point edges(borders.left + borders.right, borders.top + borders.bottom);
    minSize = low + edges;
    maxSize = Point(Capped(high.x + edges.x), Capped(high.y + edges.y));
}

void LayoutNode::Layout(const Rect& area) {
    // 1. Measure every node's minimum and maximum, bottom-up.
    Measure();
    // Rect edges are inclusive while Place() takes pixel counts: left 0 and right 99 become a
    // width of 100, and a leaf turns it back into right = x + width - 1.
    Place(area.left, area.top, area.Width() + 1, area.Height() + 1);
}

// `space` is the room along the axis; returns each child's share of it.
std::vector<float> LayoutNode::ShareAlongAxis(float space) const {
    const bool vertical = GetAxis() == Axis::Vertical;
    std::vector<float> sizes;
    // 2. Give each child its minimum.
    for (const auto& child : children)
        sizes.push_back(Along(child->minSize, vertical));
    // Negative when the minimums do not fit; the loop is then skipped and the children keep their
    // minimums, running past the space.
    float rest = space - std::accumulate(sizes.begin(), sizes.end(), 0.0f);
    // 3. Share the rest by weight; a child that reaches its maximum keeps it and what it
    //    could not take is shared again among the others.
    std::vector<bool> full(children.size(), false);
    // With space 100, minimums of 10, equal weights and maximums of 30 and unlimited, 80 is left.
    // The first child takes 20 of its 40 and is full, the second takes 40, and the next round
    // gives it the last 20: 30 and 70. Another round follows only if a child filled up, so the
    // loop ends.
    while (rest > 0.001f) {
        float totalWeight = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            if (!full[i])
                totalWeight += std::max(children[i]->weight, 0.0f);
        }
        // Children without weight never grow past their minimum, and the space left over stays
        // empty.
        if (totalWeight <= 0)
            break;
        float given = 0;
        bool anyFull = false;
        for (size_t i = 0; i < children.size(); ++i) {
            if (full[i])
                continue;
            const float room = Along(children[i]->maxSize, vertical) - sizes[i];
            const float share = rest * std::max(children[i]->weight, 0.0f) / totalWeight;
            const float taken = std::min(share, room);
            if (share >= room) {
                full[i] = true;
                anyFull = true;
            }
            sizes[i] += taken;
            given += taken;
        }
        rest -= given;
        if (!anyFull)
            break;
    }
    return sizes;
}

void LayoutNode::Place(float x, float y, float width, float height) {
    x += borders.left;
    y += borders.top;
    width = std::max(0.0f, width - borders.left - borders.right);
    height = std::max(0.0f, height - borders.top - borders.bottom);
    if (children.empty()) {
        if (view != nullptr)
            view->SetFrame(Rect(x, y, x + width - 1, y + height - 1));
        return;
    }
    if (GetAxis() != Axis::None) {
        PlaceStacked(x, y, width, height);
        return;
    }
    for (auto& child : children) {
        // A child is centred when its maximum is smaller than the space: 40 in 100 starts at 30.
        // If its minimum is larger, the offset is negative and it sticks out on both sides.
        const float w = std::clamp(width, child->minSize.x, std::max(child->maxSize.x, 1.0f));
        const float h = std::clamp(height, child->minSize.y, std::max(child->maxSize.y, 1.0f));
        child->Place(x + std::round((width - w) / 2), y + std::round((height - h) / 2), w, h);
    }
}

// 4. Place the children one after the other at whole pixels, from the top (left) edge.
void LayoutNode::PlaceStacked(float x, float y, float width, float height) {
    const bool vertical = GetAxis() == Axis::Vertical;
    const std::vector<float> sizes = ShareAlongAxis(vertical ? height : width);
    const float across = vertical ? width : height;
    float offset = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        LayoutNode& child = *children[i];
        // Rounding the running edges (not each size) keeps the sizes adding up exactly.
        const float start = std::round(offset);
        // The unrounded sum is carried on: three sizes of 33.33 have edges at 33, 67 and 100,
        // giving 33, 34 and 33.
        offset += sizes[i];
        const float along = std::round(offset) - start;
        const float crossMin = Across(child.minSize, vertical);
        const float crossMax = Across(child.maxSize, vertical);
        // The minimum wins over the available space. A child narrower than the stack stays at the
        // left or top edge, not centred.
        const float crossSize = std::max(crossMin, std::min(across, crossMax));
        if (vertical)
            child.Place(x, y + start, crossSize, along);
        else
            child.Place(x + start, y, along, crossSize);
    }
}

} // namespace os
