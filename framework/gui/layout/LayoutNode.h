// os::LayoutNode and its stacking kinds: a tree that decides where views go.
//
// A node has a weight, optional borders (space kept empty inside its edges) and either a view
// (a leaf) or child nodes. os::VLayoutNode stacks its children top to bottom, os::HLayoutNode
// left to right; the plain os::LayoutNode lays every child over its whole inner area. Along the
// stacking axis each child first gets its minimum, then the space left is shared in proportion
// to the weights, no child growing past its maximum; room no child can take stays at the end.
// Across the axis a child fills the node up to its maximum, from the top (or left) edge.
//
// A view's minimum is its GetPreferredSize(false), its maximum GetPreferredSize(true).
// Ownership: a node owns its child nodes. It holds its view until an os::LayoutView adopts the
// view as a child (see LayoutView.h); a view never adopted is deleted with its node.
// Threading: the tree is used with the window of its layout view locked.
#pragma once

#include <memory>
#include <vector>

#include "core/Geometry.h"
#include "core/String.h"

namespace os {

class View;

// A size no view reaches: the maximum of a view or node without a bound.
constexpr float LAYOUT_UNLIMITED = 1.0e6f;

class LayoutNode {
public:
    // With a parent the node appends itself to it (the parent then owns it).
    explicit LayoutNode(const String& name, float weight = 1.0f, LayoutNode* parent = nullptr,
                        View* view = nullptr);
    virtual ~LayoutNode();
    LayoutNode(const LayoutNode&) = delete;
    LayoutNode& operator=(const LayoutNode&) = delete;

    void AddChild(LayoutNode* child); // takes ownership
    // Wraps `view` in a new leaf node of that weight named after the view; returns the node.
    LayoutNode* AddChild(View* view, float weight = 1.0f);
    // Left, top, right and bottom: the empty space kept inside the node's edges.
    void SetBorders(const Rect& borders);
    const Rect& GetBorders() const { return borders; }

    const String& GetName() const { return name; }
    float GetWeight() const { return weight; }
    void SetWeight(float newWeight) { weight = newWeight; }
    LayoutNode* GetParent() const { return parent; }
    View* GetView() const { return view; }
    const std::vector<std::unique_ptr<LayoutNode>>& GetChildren() const { return children; }
    LayoutNode* FindNode(const String& nodeName); // this node or a descendant

    // Sizes with the borders included, measured afresh (x = width, y = height).
    Point GetMinSize() const;
    Point GetMaxSize() const;

    // Measures the tree and places every view inside `area` (in the layout view's
    // coordinates, right and bottom inclusive).
    void Layout(const Rect& area);

protected:
    enum class Axis { None, Horizontal, Vertical };
    virtual Axis GetAxis() const { return Axis::None; }
    // The node's own size limits before borders; leaves ask their view.
    virtual void MeasureContent(Point* minSize, Point* maxSize) const;

private:
    void Measure() const;
    void Place(float x, float y, float width, float height);
    void PlaceStacked(float x, float y, float width, float height);
    std::vector<float> ShareAlongAxis(float space) const;

    String name;
    float weight;
    LayoutNode* parent = nullptr; // observer
    View* view = nullptr;         // owned until a layout view adopts it
    std::vector<std::unique_ptr<LayoutNode>> children;
    Rect borders{0, 0, 0, 0};
    mutable Point minSize; // from the last Measure(), borders included
    mutable Point maxSize;
};

class VLayoutNode : public LayoutNode {
public:
    using LayoutNode::LayoutNode;

protected:
    Axis GetAxis() const override { return Axis::Vertical; }
};

class HLayoutNode : public LayoutNode {
public:
    using LayoutNode::LayoutNode;

protected:
    Axis GetAxis() const override { return Axis::Horizontal; }
};

} // namespace os
