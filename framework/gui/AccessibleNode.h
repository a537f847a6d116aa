// os::AccessibleNode: what assistive technology is told about a window, a view or a part a
// view draws itself (a list's row, a menu's item): its role, name, states, actions, text and
// children, as a plain value. os::AccessibleTree builds one tree of them per window on the
// window's own thread and hands it to the listener, so whoever reads it (the accessibility
// bridge, on its own thread) never touches a view. A request from there (press a button,
// select a row, set a field's text) travels back to the window as a message.
//
// Threading: a node is a value; Publish and Perform run on the window's thread with the
// window locked; SetListener may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Geometry.h"
#include "core/Handler.h"
#include "core/String.h"

namespace os {

class Message;
class View;
class Window;

// Roles, numbered as the desktop's accessibility protocol numbers them.
enum class AccessibleRole : uint32_t {
    Alert = 2,
    Dialog = 16,
    Filler = 20,
    Frame = 23,
    Image = 27,
    Label = 29,
    Menu = 33,
    MenuItem = 35,
    Panel = 39,
    PushButton = 43,
    Separator = 50,
    Table = 55,
    TableCell = 56,
    TableColumnHeader = 57,
    Window = 69,
    Application = 75,
    Entry = 79,
    TableRow = 90,
};

// States, as bit numbers of the protocol's state set.
enum AccessibleState : uint32_t {
    STATE_ACTIVE = 1,
    STATE_EDITABLE = 7,
    STATE_ENABLED = 8,
    STATE_FOCUSABLE = 11,
    STATE_FOCUSED = 12,
    STATE_MODAL = 16,
    STATE_MULTISELECTABLE = 18,
    STATE_RESIZABLE = 21,
    STATE_SELECTABLE = 22,
    STATE_SELECTED = 23,
    STATE_SENSITIVE = 24,
    STATE_SHOWING = 25,
    STATE_SINGLE_LINE = 26,
    STATE_VISIBLE = 30,
};

struct AccessibleNode {
    static constexpr int WHOLE_VIEW = -1; // `part` of the view's own node

    handler_token owner = 0; // the view (or window) that answers for the node
    int part = WHOLE_VIEW;   // which of the owner's parts; the owner says what they are
    AccessibleRole role = AccessibleRole::Panel;
    String name;
    String description;
    uint64_t states = 0; // bits 1 << AccessibleState
    Rect extents;        // on the screen
    std::vector<String> actions;
    // Text, for a field or a label: UTF-8, the caret a byte offset into it.
    bool hasText = false;
    bool editable = false;
    String text;
    size_t caret = 0;
    // A table's columns; its children are the rows, each row's children its cells.
    std::vector<String> columnTitles;
    bool isTable = false;
    std::vector<AccessibleNode> children;

    // The id the node keeps for as long as its owner and part do: "<owner>" or
    // "<owner>_<part>".
    String GetId() const;
    bool Has(AccessibleState state) const { return states & (uint64_t(1) << state); }
    void Set(AccessibleState state, bool on = true);
};

// A window's tree, as published.
struct AccessibleWindow {
    handler_token window = 0;
    bool active = false;
    AccessibleNode root;
};

// What a listener (the bridge) asks a window to do with one of its nodes.
struct AccessibleRequest {
    // PUBLISH only makes the window publish its tree (a listener that has just come).
    enum Kind : int32_t { PUBLISH, DO_ACTION, SELECT, DESELECT, SET_TEXT, FOCUS };
    Kind kind = DO_ACTION;
    handler_token owner = 0;
    int part = AccessibleNode::WHOLE_VIEW;
    int index = 0; // the action's number
    String text;   // SET_TEXT's new value
};

class AccessibleListener {
public:
    virtual ~AccessibleListener() = default;
    // Called on the window's thread after each message it handled; the listener keeps the
    // tree and tells what changed. Must not block on the window's account.
    virtual void WindowPublished(std::shared_ptr<const AccessibleWindow> tree) = 0;
    virtual void WindowWithdrawn(handler_token window) = 0;
};

class AccessibleTree {
public:
    // The message code a request travels in to the window; fields "kind", "part", "index"
    // (int32), "owner" (int64), "text" (String).
    static constexpr int32_t REQUEST = 0x5f410001;

    // Installs (or, with null, removes) the one listener; windows build trees only while
    // one is there. The caller keeps it alive until SetListener(nullptr) has returned.
    static void SetListener(AccessibleListener* listener);
    static bool IsListening();

    // The window's tree as it is now (window thread, window locked).
    static AccessibleWindow Build(const Window* window);
    // Builds the window's tree and hands it to the listener, if one is there.
    static void Publish(const Window* window);
    static void Withdraw(const Window* window);

    static Message RequestMessage(const AccessibleRequest& request);
    // Carries out a request that reached `window` (its thread, window locked); a node that
    // has gone meanwhile is ignored.
    static void Perform(Window* window, const Message& request);

private:
    static void BuildView(const View* view, AccessibleNode* node);
};

} // namespace os
