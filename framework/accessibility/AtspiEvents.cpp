/*
 * Compares two trees of one window and lists the difference as protocol events. DiffTrees answers
 * at once for a window that came or went; otherwise it flattens both trees into maps by node id,
 * reports removed nodes on parents that survive, then walks the new tree and passes each node to
 * Appeared, or to Compare and ActiveDescendant. The events are appended to one list in the order
 * they are found, and nothing is kept between calls. Two helpers convert between byte offsets in
 * UTF-8 text and the character offsets the events carry.
 */
#include "accessibility/AtspiEvents.h"

#include <unordered_map>

#include "accessibility/AccessibleStore.h"

namespace os {

namespace {

constexpr const char* OBJECT = "org.a11y.atspi.Event.Object";
constexpr const char* WINDOW = "org.a11y.atspi.Event.Window";
constexpr const char* FOCUS = "org.a11y.atspi.Event.Focus";

// The states whose changes a reader is told, with the names the protocol gives them.
struct TrackedState {
    AccessibleState state;
    const char* name;
};
// Compare walks this table, so a state left out of it changes without an event. The order here is
// also the order of a node's state events.
constexpr TrackedState TRACKED_STATES[] = {
    {STATE_ACTIVE, "active"},   {STATE_ENABLED, "enabled"},   {STATE_SENSITIVE, "sensitive"},
    {STATE_FOCUSED, "focused"}, {STATE_SELECTED, "selected"}, {STATE_SHOWING, "showing"},
    {STATE_VISIBLE, "visible"},
};

// Where a node sits in one tree. The pointer leads into the tree that was flattened, so that tree
// must outlive the map.
struct Placed {
    const AccessibleNode* node;
    String parentId;
    int index;
};
using Flat = std::unordered_map<std::string, Placed>;

// Adds the node and everything below it, with the parent's id and the place among the siblings. If
// an id is repeated, the node visited last stays in the map.
void Flatten(const AccessibleNode& node, const String& parentId, int index, Flat* flat) {
    const String id = node.GetId();
    (*flat)[id.str()] = Placed{&node, parentId, index};
    for (size_t child = 0; child < node.children.size(); ++child)
        Flatten(node.children[child], id, int(child), flat);
}

AtspiEvent Event(const String& id, const char* interface, const char* member,
                 const String& detail = "", int32_t detail1 = 0, int32_t detail2 = 0) {
    AtspiEvent event;
    event.sourceId = id;
    event.interface = interface;
    event.member = member;
    event.detail = detail;
    event.detail1 = detail1;
    event.detail2 = detail2;
    return event;
}

AtspiEvent WithData(AtspiEvent event, AtspiEvent::DataKind kind, const String& data) {
    event.dataKind = kind;
    event.data = data;
    return event;
}

// The event is about the parent: detail says what happened, detail1 is the child's place, and the
// child travels as an object reference.
AtspiEvent ChildrenChanged(const String& parentId, const char* how, int index,
                           const String& childId) {
    return WithData(Event(parentId, OBJECT, "ChildrenChanged", how, index), AtspiEvent::DATA_OBJECT,
                    childId);
}

// A gained focus is told twice: by the state change the callers push first, and by this event of
// the Focus interface.
void FocusGained(const String& id, std::vector<AtspiEvent>* events) {
    events->push_back(Event(id, FOCUS, "Focus"));
}

// A node that came with the tree: a focused one is where the focus now is.
void Appeared(const AccessibleNode& node, std::vector<AtspiEvent>* events) {
    if (node.Has(STATE_FOCUSED)) {
        events->push_back(Event(node.GetId(), OBJECT, "StateChanged", "focused", 1));
        FocusGained(node.GetId(), events);
    }
    // The focus may sit several levels below the node that was added, so the whole subtree is
    // searched.
    for (const AccessibleNode& child : node.children)
        Appeared(child, events);
}

void TextChanged(const AccessibleNode& before, const AccessibleNode& after,
                 std::vector<AtspiEvent>* events) {
    const std::string& a = before.text.str();
    const std::string& b = after.text.str();
    if (a != b) {
        // What lies between the common start and the common end was replaced; the ends are
        // cut back to whole code points.
        size_t start = 0;
        // For "cat" turning into "cart", start stops at 2 and the common end is 1, so nothing was
        // removed and "r" was inserted at offset 2.
        while (start < a.size() && start < b.size() && a[start] == b[start])
            ++start;
        // Bytes C3 A9 against C3 A8 differ at 1, inside the character, so start goes back to 0.
        // When start equals the text's size, the string's terminating zero is read and ends the
        // loop.
        while (start > 0 && (uint8_t(a[start]) & 0xc0) == 0x80)
            --start;
        size_t end = 0;
        // Subtracting start keeps the common end from overlapping the common start. From "aa" to
        // "aaa" start is 2, no byte is left for the end, and one "a" counts as inserted at 2.
        while (end < a.size() - start && end < b.size() - start &&
               a[a.size() - 1 - end] == b[b.size() - 1 - end])
            ++end;
        // C3 A9 against C4 A9 share their last byte, which is half a character, so end goes back
        // from 1 to 0.
        while (end > 0 && (uint8_t(a[a.size() - end]) & 0xc0) == 0x80)
            --end;
        // The text before start is the same in both, so one offset serves both events. Applied in
        // this order, deletion first, they turn the old text into the new one.
        const int32_t offset = CharacterOffset(before.text, start);
        const String removed(a.substr(start, a.size() - end - start));
        const String inserted(b.substr(start, b.size() - end - start));
        if (!removed.empty())
            events->push_back(WithData(Event(after.GetId(), OBJECT, "TextChanged", "delete", offset,
                                             CharacterOffset(removed, removed.size())),
                                       AtspiEvent::DATA_TEXT, removed));
        if (!inserted.empty())
            events->push_back(WithData(Event(after.GetId(), OBJECT, "TextChanged", "insert", offset,
                                             CharacterOffset(inserted, inserted.size())),
                                       AtspiEvent::DATA_TEXT, inserted));
    }
    // Each caret is a byte offset into its own text, so it is counted in characters there before
    // the two are compared.
    const int32_t caretBefore = CharacterOffset(before.text, before.caret);
    const int32_t caretAfter = CharacterOffset(after.text, after.caret);
    if (caretBefore != caretAfter)
        events->push_back(Event(after.GetId(), OBJECT, "TextCaretMoved", "", caretAfter));
}

bool ChildSelectionChanged(const AccessibleNode& before, const AccessibleNode& after) {
    if (before.children.size() != after.children.size())
        return false; // rows came or went: the children's events say it
    // Children are compared by position, not by id: a selected row that swaps places with an
    // unselected one counts as a change.
    for (size_t i = 0; i < after.children.size(); ++i)
        if (before.children[i].Has(STATE_SELECTED) != after.children[i].Has(STATE_SELECTED))
            return true;
    return false;
}

void Compare(const AccessibleNode& before, const AccessibleNode& after, bool isWindow,
             std::vector<AtspiEvent>* events) {
    const String id = after.GetId();
    // The bits that differ between the two masks; bit n belongs to the state whose value is n.
    const uint64_t changed = before.states ^ after.states;
    for (const TrackedState& tracked : TRACKED_STATES) {
        if (!(changed & (uint64_t(1) << tracked.state)))
            continue;
        const bool on = after.Has(tracked.state);
        events->push_back(Event(id, OBJECT, "StateChanged", tracked.name, on ? 1 : 0));
        if (tracked.state == STATE_FOCUSED && on)
            FocusGained(id, events);
        if (tracked.state == STATE_ACTIVE && isWindow)
            events->push_back(WithData(Event(id, WINDOW, on ? "Activate" : "Deactivate"),
                                       AtspiEvent::DATA_TEXT, after.name));
    }
    if (before.name != after.name)
        events->push_back(WithData(Event(id, OBJECT, "PropertyChange", "accessible-name"),
                                   AtspiEvent::DATA_TEXT, after.name));
    if (before.description != after.description)
        events->push_back(WithData(Event(id, OBJECT, "PropertyChange", "accessible-description"),
                                   AtspiEvent::DATA_TEXT, after.description));
    // A node that gains or loses its text as a whole gets no text events.
    if (before.hasText && after.hasText)
        TextChanged(before, after, events);
    if (ChildSelectionChanged(before, after))
        events->push_back(Event(id, OBJECT, "SelectionChanged"));
}

// A row of a table or an item of a menu that takes the focus is also the container's active
// descendant: a reader follows the cursor through the container by it.
void ActiveDescendant(const AccessibleNode& before, const AccessibleNode& after, const Flat& now,
                      std::vector<AtspiEvent>* events) {
    if (before.Has(STATE_FOCUSED) || !after.Has(STATE_FOCUSED))
        return;
    // The lookup with at() relies on `after` being part of the flattened new tree. A window's own
    // parent is the application's root, which Flatten does not add, so the search for it ends at
    // the next test.
    auto parent = now.find(now.at(after.GetId().str()).parentId.str());
    if (parent == now.end())
        return;
    const AccessibleRole role = parent->second.node->role;
    if (role == AccessibleRole::Table || role == AccessibleRole::Menu)
        events->push_back(WithData(Event(parent->first, OBJECT, "ActiveDescendantChanged"),
                                   AtspiEvent::DATA_OBJECT, after.GetId()));
}

} // namespace

// Counts the bytes that are not continuation bytes (10xxxxxx). For 61 C3 A9 the first byte gives 1
// and all three give 2; a length past the end is cut to the text's size.
int32_t CharacterOffset(const String& text, size_t bytes) {
    const std::string& value = text.str();
    bytes = std::min(bytes, value.size());
    int32_t count = 0;
    for (size_t i = 0; i < bytes; ++i)
        if ((uint8_t(value[i]) & 0xc0) != 0x80)
            ++count;
    return count;
}

// Stops at the first byte of the wanted character. In 61 C3 A9 62, character 2 starts at byte 3,
// after the two-byte character 1.
size_t ByteOffset(const String& text, int32_t characters) {
    const std::string& value = text.str();
    if (characters <= 0)
        return 0;
    int32_t count = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if ((uint8_t(value[i]) & 0xc0) != 0x80) {
            if (count == characters)
                return i;
            ++count;
        }
    }
    return value.size();
}

std::vector<AtspiEvent> DiffTrees(const AccessibleWindow* before, const AccessibleWindow* after,
                                  int windowIndex) {
    std::vector<AtspiEvent> events;
    const char* root = AccessibleStore::ROOT_ID;
    if (!before && !after)
        return events;
    if (!after) {
        const String id = before->root.GetId();
        events.push_back(ChildrenChanged(root, "remove", windowIndex, id));
        events.push_back(
            WithData(Event(id, WINDOW, "Destroy"), AtspiEvent::DATA_TEXT, before->root.name));
        return events;
    }
    if (!before) {
        const String id = after->root.GetId();
        events.push_back(ChildrenChanged(root, "add", windowIndex, id));
        events.push_back(
            WithData(Event(id, WINDOW, "Create"), AtspiEvent::DATA_TEXT, after->root.name));
        // Appeared looks for the focus alone, so the active state of a new window is told here.
        if (after->root.Has(STATE_ACTIVE)) {
            events.push_back(Event(id, OBJECT, "StateChanged", "active", 1));
            events.push_back(
                WithData(Event(id, WINDOW, "Activate"), AtspiEvent::DATA_TEXT, after->root.name));
        }
        for (const AccessibleNode& child : after->root.children)
            Appeared(child, &events);
        return events;
    }

    // Removals carry places from the old tree, additions places from the new one. The old map has
    // no fixed order, so neither have the removals.
    Flat old, now;
    Flatten(before->root, root, windowIndex, &old);
    Flatten(after->root, root, windowIndex, &now);
    // 1. What went: told on the parent that is still there.
    for (const auto& [id, placed] : old)
        if (!now.count(id) && now.count(placed.parentId.str()))
            events.push_back(ChildrenChanged(placed.parentId, "remove", placed.index, id));
    // 2. What came, and what changed in what stayed, in the new tree's order.
    std::vector<const AccessibleNode*> pending = {&after->root};
    // An explicit stack gives the order parent first, then its children from first to last.
    while (!pending.empty()) {
        const AccessibleNode* node = pending.back();
        pending.pop_back();
        const String id = node->GetId();
        auto was = old.find(id.str());
        if (was == old.end()) {
            const Placed& placed = now.at(id.str());
            // One addition stands for the whole subtree; Appeared then searches it for the focus.
            if (old.count(placed.parentId.str())) {
                events.push_back(ChildrenChanged(placed.parentId, "add", placed.index, id));
                Appeared(*node, &events);
            }
            continue; // a new parent's children came with it
        }
        Compare(*was->second.node, *node, node == &after->root, &events);
        ActiveDescendant(*was->second.node, *node, now, &events);
        // Pushed in reverse, because the last one pushed is the first one taken.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(&*child);
    }
    return events;
}

} // namespace os
