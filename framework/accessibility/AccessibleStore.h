// os::AccessibleStore: the accessible trees the windows published last, and the way from an
// object's id (the last element of its path on the accessibility bus) to its node, its parent
// and its place among the parent's children.
//
// Threading: every method may be called from any thread. A lookup hands out the tree it found
// the node in, so the node stays valid however the window publishes meanwhile.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gui/AccessibleNode.h"

namespace os {

class AccessibleStore {
public:
    // The id of the application's own object, whose children are the windows.
    static constexpr const char* ROOT_ID = "root";

    struct Found {
        std::shared_ptr<const AccessibleWindow> tree; // keeps `node` alive
        const AccessibleNode* node = nullptr;
        String parentId;
        int index = 0; // among the parent's children
        handler_token window = 0;
    };

    // Keeps `tree` in place of the window's tree before; returns that one (null: none).
    std::shared_ptr<const AccessibleWindow> Replace(std::shared_ptr<const AccessibleWindow> tree);
    // Forgets the window's tree and returns it (null: none).
    std::shared_ptr<const AccessibleWindow> Remove(handler_token window);
    std::optional<Found> Find(const String& id) const;
    // The windows' trees, oldest window first.
    std::vector<std::shared_ptr<const AccessibleWindow>> GetWindows() const;
    // Where the window stands among the application's children; -1 when it is not there.
    int IndexOfWindow(handler_token window) const;

private:
    struct Entry {
        handler_token window;
        const AccessibleNode* node;
        String parentId;
        int index;
    };
    void IndexTree(const AccessibleWindow& tree);
    void UnindexTree(const AccessibleWindow& tree);
    void IndexNode(handler_token window, const AccessibleNode& node, const String& parentId,
                   int index);

    mutable std::mutex lock;
    std::map<handler_token, std::shared_ptr<const AccessibleWindow>> windows; // tokens grow
    std::unordered_map<std::string, Entry> nodes;
};

} // namespace os
