/*
 * Keeps each window's latest tree and, beside it, one flat index from node id to node across all
 * windows. The index holds bare pointers into the trees, so a tree and its index entries come and
 * go together under the one lock. Trees are shared and constant: callers go on using one they were
 * given after it has been replaced here.
 */
#include "accessibility/AccessibleStore.h"

#include <iterator>

namespace os {

std::shared_ptr<const AccessibleWindow>
AccessibleStore::Replace(std::shared_ptr<const AccessibleWindow> tree) {
    std::lock_guard guard(lock);
    // The tree must not be null. For a new window this makes an empty slot, so the old tree comes
    // out null.
    std::shared_ptr<const AccessibleWindow>& slot = windows[tree->window];
    std::shared_ptr<const AccessibleWindow> old = std::move(slot);
    // Ids that the new tree lacks would otherwise keep pointing into a tree that is freed once its
    // last holder lets go.
    if (old)
        UnindexTree(*old);
    slot = std::move(tree);
    IndexTree(*slot);
    return old;
}

std::shared_ptr<const AccessibleWindow> AccessibleStore::Remove(handler_token window) {
    std::lock_guard guard(lock);
    auto it = windows.find(window);
    if (it == windows.end())
        return nullptr;
    // Held here so that the nodes are still alive while their index entries are taken out.
    std::shared_ptr<const AccessibleWindow> old = std::move(it->second);
    windows.erase(it);
    UnindexTree(*old);
    return old;
}

std::optional<AccessibleStore::Found> AccessibleStore::Find(const String& id) const {
    std::lock_guard guard(lock);
    auto it = nodes.find(id.str());
    if (it == nodes.end())
        return std::nullopt;
    Found found;
    // The window is there for every indexed node, since its entries are removed along with its
    // tree.
    found.tree = windows.at(it->second.window);
    found.node = it->second.node;
    found.parentId = it->second.parentId;
    found.index = it->second.index;
    found.window = it->second.window;
    // With windows 3, 7 and 9, window 7 has index 1; once window 3 is gone it has 0.
    if (found.index < 0) // a window: its place among the windows there are now
        found.index = int(std::distance(windows.begin(), windows.find(found.window)));
    return found;
}

std::vector<std::shared_ptr<const AccessibleWindow>> AccessibleStore::GetWindows() const {
    std::lock_guard guard(lock);
    std::vector<std::shared_ptr<const AccessibleWindow>> result;
    for (const auto& [token, tree] : windows)
        result.push_back(tree);
    return result;
}

int AccessibleStore::IndexOfWindow(handler_token window) const {
    std::lock_guard guard(lock);
    auto it = windows.find(window);
    return it == windows.end() ? -1 : int(std::distance(windows.begin(), it));
}

void AccessibleStore::IndexTree(const AccessibleWindow& tree) {
    // The window's place among the root's children is counted when asked: it moves as
    // other windows come and go.
    IndexNode(tree.window, tree.root, ROOT_ID, -1);
}

void AccessibleStore::UnindexTree(const AccessibleWindow& tree) {
    std::vector<const AccessibleNode*> pending = {&tree.root};
    while (!pending.empty()) {
        const AccessibleNode* node = pending.back();
        pending.pop_back();
        auto it = nodes.find(node->GetId().str());
        // An id may meanwhile belong to a node of another tree that was indexed later; comparing
        // the pointers leaves that entry alone.
        if (it != nodes.end() && it->second.node == node)
            nodes.erase(it);
        for (const AccessibleNode& child : node->children)
            pending.push_back(&child);
    }
}

void AccessibleStore::IndexNode(handler_token window, const AccessibleNode& node,
                                const String& parentId, int index) {
    const String id = node.GetId();
    // If an id occurs twice, the node indexed last takes it.
    nodes[id.str()] = Entry{window, &node, parentId, index};
    for (size_t child = 0; child < node.children.size(); ++child)
        IndexNode(window, node.children[child], id, int(child));
}

} // namespace os
