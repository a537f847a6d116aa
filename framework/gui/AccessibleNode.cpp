#include "gui/AccessibleNode.h"

#include <atomic>
#include <shared_mutex>

#include "core/Message.h"
#include "gui/Desktop.h"
#include "gui/View.h"
#include "gui/Window.h"

namespace os {

namespace {

// Publishing holds it shared, so SetListener(nullptr) returns only once no window is still
// inside the listener it removes.
std::shared_mutex listenerLock;
AccessibleListener* listener = nullptr; // guarded by listenerLock
// Read without the lock, so a window with nobody listening does nothing at all.
std::atomic<bool> listening = false;
// The posts that ask every window for its tree give up rather than wait on a busy one: a
// busy window publishes after its next message anyway.
constexpr bigtime_t PUBLISH_POST_TIMEOUT = 100000;

// A field nobody named is named by the label on its left in the same row, as a sighted user
// reads the two: the label's middle lies within the field's height, and no other label
// stands nearer.
void NameFieldsByTheirLabels(AccessibleNode* parent) {
    for (AccessibleNode& field : parent->children) {
        NameFieldsByTheirLabels(&field);
        if (field.role != AccessibleRole::Entry || !field.name.empty())
            continue;
        const AccessibleNode* nearest = nullptr;
        for (const AccessibleNode& label : parent->children) {
            const float middle = (label.extents.top + label.extents.bottom) / 2;
            if (label.role != AccessibleRole::Label || label.extents.right > field.extents.left ||
                middle < field.extents.top || middle > field.extents.bottom)
                continue;
            if (!nearest || label.extents.right > nearest->extents.right)
                nearest = &label;
        }
        if (nearest)
            field.name = nearest->name;
    }
}

View* FindByToken(View* view, handler_token token) {
    if (view->GetToken() == token)
        return view;
    for (View* child : view->GetChildren())
        if (View* found = FindByToken(child, token))
            return found;
    return nullptr;
}

} // namespace

String AccessibleNode::GetId() const {
    String id = std::to_string(owner);
    if (part != WHOLE_VIEW)
        id += "_" + std::to_string(part);
    return id;
}

void AccessibleNode::Set(AccessibleState state, bool on) {
    if (on)
        states |= uint64_t(1) << state;
    else
        states &= ~(uint64_t(1) << state);
}

void AccessibleTree::SetListener(AccessibleListener* newListener) {
    {
        std::unique_lock guard(listenerLock);
        listener = newListener;
        listening = newListener != nullptr;
    }
    if (!newListener || !Desktop::IsInitialized())
        return;
    AccessibleRequest publish;
    publish.kind = AccessibleRequest::PUBLISH;
    for (const Messenger& window : Desktop::Get().GetWindowMessengers())
        window.SendMessage(RequestMessage(publish), nullptr, PUBLISH_POST_TIMEOUT);
}

bool AccessibleTree::IsListening() {
    return listening;
}

AccessibleWindow AccessibleTree::Build(const Window* window) {
    AccessibleWindow tree;
    tree.window = window->GetToken();
    tree.active = window->IsActive();
    tree.root.owner = window->GetToken();
    window->DescribeAccessible(&tree.root);
    for (const View* child : window->GetTopView()->GetChildren()) {
        if (!child->IsVisible())
            continue;
        AccessibleNode node;
        BuildView(child, &node);
        tree.root.children.push_back(std::move(node));
    }
    NameFieldsByTheirLabels(&tree.root);
    return tree;
}

void AccessibleTree::BuildView(const View* view, AccessibleNode* node) {
    node->owner = view->GetToken();
    view->DescribeAccessible(node);
    for (const View* child : view->GetChildren()) {
        if (!child->IsVisible())
            continue; // what is hidden is not there for a reader either
        AccessibleNode childNode;
        BuildView(child, &childNode);
        node->children.push_back(std::move(childNode));
    }
}

void AccessibleTree::Publish(const Window* window) {
    if (!listening)
        return;
    std::shared_lock guard(listenerLock);
    if (listener)
        listener->WindowPublished(std::make_shared<const AccessibleWindow>(Build(window)));
}

void AccessibleTree::Withdraw(const Window* window) {
    if (!listening)
        return;
    std::shared_lock guard(listenerLock);
    if (listener)
        listener->WindowWithdrawn(window->GetToken());
}

Message AccessibleTree::RequestMessage(const AccessibleRequest& request) {
    Message message(REQUEST);
    message.AddInt32("kind", request.kind);
    message.AddInt64("owner", int64_t(request.owner));
    message.AddInt32("part", request.part);
    message.AddInt32("index", request.index);
    message.AddString("text", request.text);
    return message;
}

void AccessibleTree::Perform(Window* window, const Message& message) {
    AccessibleRequest request;
    int32_t kind = AccessibleRequest::PUBLISH;
    int64_t owner = 0;
    message.FindInt32("kind", &kind);
    message.FindInt64("owner", &owner);
    message.FindInt32("part", &request.part);
    message.FindInt32("index", &request.index);
    message.FindString("text", &request.text);
    request.kind = AccessibleRequest::Kind(kind);
    request.owner = handler_token(owner);
    if (request.kind == AccessibleRequest::PUBLISH)
        return;
    if (request.owner == window->GetToken()) {
        if (request.kind == AccessibleRequest::FOCUS)
            window->MakeFocus(true);
        return;
    }
    // Looked up in this window's own tree: a token of a view elsewhere, or gone, finds nothing.
    View* view = FindByToken(window->GetTopView(), request.owner);
    if (!view)
        return;
    if (request.kind == AccessibleRequest::FOCUS && request.part == AccessibleNode::WHOLE_VIEW &&
        view->IsTabStop()) {
        view->MakeFocus(true);
        return;
    }
    view->PerformAccessible(request);
}

// --- The defaults of views and windows ----------------------------------------------------

void View::DescribeAccessible(AccessibleNode* node) const {
    node->role = children.empty() ? AccessibleRole::Filler : AccessibleRole::Panel;
    Point leftTop = ConvertToScreen(Point(0, 0));
    node->extents =
        Rect(leftTop.x, leftTop.y, leftTop.x + frame.Width(), leftTop.y + frame.Height());
    bool showing = visible && window && window->IsVisible();
    node->Set(STATE_VISIBLE, visible);
    node->Set(STATE_SHOWING, showing);
    node->Set(STATE_ENABLED);
    node->Set(STATE_SENSITIVE);
    node->Set(STATE_FOCUSABLE, tabStop);
    node->Set(STATE_FOCUSED, HasFocus());
}

bool View::PerformAccessible(const AccessibleRequest&) {
    return false;
}

void Window::DescribeAccessible(AccessibleNode* node) const {
    if (flags & WND_DIALOG)
        node->role = AccessibleRole::Dialog;
    else if (flags & (WND_POPUP | WND_DOCK))
        node->role = AccessibleRole::Window;
    else
        node->role = AccessibleRole::Frame;
    node->name = title;
    node->extents = frame;
    node->Set(STATE_VISIBLE, visible);
    node->Set(STATE_SHOWING, visible);
    node->Set(STATE_ENABLED);
    node->Set(STATE_SENSITIVE);
    node->Set(STATE_ACTIVE, IsActive());
    node->Set(STATE_MODAL, flags & WND_MODAL);
    node->Set(STATE_RESIZABLE, !(flags & (WND_NOT_RESIZABLE | WND_POPUP | WND_DOCK)));
}

} // namespace os
