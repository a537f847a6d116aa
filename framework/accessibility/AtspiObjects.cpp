/*
 * Answers the method calls a reader makes on the application's accessible objects. HandleCall
 * turns the object path into an id and finds the node in the store, Dispatch checks that the node
 * has the called interface, and the interface's handler builds the reply from that node. A handler
 * returns true once it has dealt with the call, be it with a value or an error, and false for a
 * member it does not know. Nothing is changed in the tree here: calls that act on a node go
 * through Send as a message to its window. The desktop reference is shared under a lock, and the
 * application's number is kept for the registry.
 */
#include "accessibility/AtspiObjects.h"

#include <systemd/sd-bus.h>

#include <cstring>

#include "accessibility/AtspiEvents.h"
#include "bus/SessionBus.h"
#include "core/Messenger.h"

namespace os {

namespace {

constexpr const char* ACCESSIBLE = "org.a11y.atspi.Accessible";
constexpr const char* APPLICATION = "org.a11y.atspi.Application";
constexpr const char* COMPONENT = "org.a11y.atspi.Component";
constexpr const char* ACTION = "org.a11y.atspi.Action";
constexpr const char* TEXT = "org.a11y.atspi.Text";
constexpr const char* EDITABLE_TEXT = "org.a11y.atspi.EditableText";
constexpr const char* TABLE = "org.a11y.atspi.Table";
constexpr const char* SELECTION = "org.a11y.atspi.Selection";
// These two are answered for every object, so InterfacesOf does not list them and Dispatch tests
// them first.
constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";
constexpr const char* INTROSPECTABLE = "org.freedesktop.DBus.Introspectable";
constexpr const char* TOOLKIT_NAME = "os";
constexpr const char* TOOLKIT_VERSION = "1.0";
constexpr const char* PROTOCOL_VERSION = "2.1";

// Coordinate types of Component's calls.
constexpr uint32_t COORDS_SCREEN = 0;
// Only this value is tested for; any other coordinate type is treated as screen coordinates.
constexpr uint32_t COORDS_WINDOW = 1;
// Component's layers.
constexpr uint32_t LAYER_WIDGET = 3;
constexpr uint32_t LAYER_WINDOW = 7;
// Text boundaries of GetTextAtOffset and GetStringAtOffset's granularity: the first is a
// character, every other (words, sentences, lines) is the whole one-line text here.
constexpr uint32_t BOUNDARY_CHAR = 0;

// There is no default case, so a compiler that checks switches over enums can point out a role
// added without a name. A value outside the enum falls through to "unknown".
const char* RoleName(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::Alert:
        return "alert";
    case AccessibleRole::Dialog:
        return "dialog";
    case AccessibleRole::Filler:
        return "filler";
    case AccessibleRole::Frame:
        return "frame";
    case AccessibleRole::Image:
        return "image";
    case AccessibleRole::Label:
        return "label";
    case AccessibleRole::Menu:
        return "menu";
    case AccessibleRole::MenuItem:
        return "menu item";
    case AccessibleRole::Panel:
        return "panel";
    case AccessibleRole::PushButton:
        return "push button";
    case AccessibleRole::Separator:
        return "separator";
    case AccessibleRole::Table:
        return "table";
    case AccessibleRole::TableCell:
        return "table cell";
    case AccessibleRole::TableColumnHeader:
        return "table column header";
    case AccessibleRole::Window:
        return "window";
    case AccessibleRole::Application:
        return "application";
    case AccessibleRole::Entry:
        return "entry";
    case AccessibleRole::TableRow:
        return "table row";
    }
    return "unknown";
}

// The result converts to true in the handlers that return it, because an error reply is an answer
// too. The text goes in through "%s", so a percent sign in it would not be read as a format.
int ReplyError(sd_bus_message* call, const char* text) {
    sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "%s", text);
    return 1;
}

// Whole pixels, as the protocol counts them.
int32_t Pixels(float value) {
    // The cast cuts towards zero: 12.9 becomes 12 and -0.5 becomes 0.
    return int32_t(value);
}

} // namespace

// The object one call is addressed to, looked up once and passed to every handler. Node() may be
// used only when isRoot is false, as the application's root has no node and leaves `found` empty.
struct AtspiObjects::Target {
    String id;
    bool isRoot = false;
    AccessibleStore::Found found; // when not the root
    const AccessibleNode& Node() const { return *found.node; }
};

// Both pointers are kept and used by later calls, so the bus and the store must stay valid for as
// long as calls are handled.
AtspiObjects::AtspiObjects(SessionBus* bus, const AccessibleStore* store,
                           const String& applicationName)
    : bus(bus), store(store), applicationName(applicationName) {}

// Name and path are replaced under one lock, so AppendParent cannot pair an old name with a new
// path.
void AtspiObjects::SetDesktop(const String& busName, const String& path) {
    std::lock_guard guard(lock);
    desktopName = busName;
    desktopPath = path;
}

// The reverse of IdOf. The id is put in as it is, so it must consist of characters that D-Bus
// allows in an object path.
String AtspiObjects::PathOf(const String& id) {
    return String(PATH_PREFIX) + "/" + id;
}

// The prefix followed by "/x7" gives "x7"; a null path, another prefix, the bare prefix and a
// prefix with nothing after the slash give no id. The characters after the prefix are read only
// once the prefix has matched, which keeps the reads inside the string.
std::optional<String> AtspiObjects::IdOf(const char* path) {
    const size_t length = std::strlen(PATH_PREFIX);
    if (!path || std::strncmp(path, PATH_PREFIX, length) != 0 || path[length] != '/' ||
        path[length + 1] == 0)
        return std::nullopt;
    return String(path + length + 1);
}

// False means that the path is not one of ours or that no handler took the call; true means the
// call has been dealt with, which includes a node that is gone.
bool AtspiObjects::HandleCall(sd_bus_message* call) {
    std::optional<String> id = IdOf(sd_bus_message_get_path(call));
    if (!id)
        return false;
    Target target;
    target.id = *id;
    target.isRoot = *id == AccessibleStore::ROOT_ID;
    // The root stands for the application itself and belongs to no window's tree, so it is not
    // looked up in the store.
    if (!target.isRoot) {
        std::optional<AccessibleStore::Found> found = store->Find(*id);
        if (!found) {
            // Gone since the reader learnt of it: the protocol's word for that.
            sd_bus_reply_method_errorf(call, SD_BUS_ERROR_UNKNOWN_OBJECT, "%s is gone",
                                       id->c_str());
            return true;
        }
        target.found = std::move(*found);
    }
    // D-Bus lets a method call leave out its interface but not its member, so a missing interface
    // is replaced while a missing member ends the handling.
    const char* interface = sd_bus_message_get_interface(call);
    const char* member = sd_bus_message_get_member(call);
    if (!member)
        return false;
    return Dispatch(call, target, interface ? interface : "", member);
}

// Chooses the handler by interface. Properties and Introspect come before the check against the
// node's interfaces, since neither is in that list.
bool AtspiObjects::Dispatch(sd_bus_message* call, const Target& target, const String& interface,
                            const String& member) {
    if (interface == PROPERTIES)
        return Properties(call, target, member);
    if (interface == INTROSPECTABLE && member == "Introspect")
        return Introspect(call, target);
    // This check also protects the handlers: Component, Action, Text, EditableText, Table and
    // Selection call target.Node() without testing for the root. The root lists none of them, so
    // such a call ends here.
    std::vector<String> interfaces = InterfacesOf(target);
    if (std::find(interfaces.begin(), interfaces.end(), interface) == interfaces.end())
        return false;
    if (interface == ACCESSIBLE)
        return Accessible(call, target, member);
    if (interface == APPLICATION)
        return Application(call, member);
    if (interface == COMPONENT)
        return Component(call, target, member);
    if (interface == ACTION)
        return Action(call, target, member);
    if (interface == TEXT)
        return Text(call, target, member);
    if (interface == EDITABLE_TEXT)
        return EditableText(call, target, member);
    if (interface == TABLE)
        return Table(call, target, member);
    if (interface == SELECTION)
        return Selection(call, target, member);
    return false;
}

// The one place that decides what an object can do. Dispatch, GetInterfaces, Properties and
// Introspect all ask it, so what a reader is told agrees with what is answered. An interface added
// here also needs a branch in Dispatch.
std::vector<String> AtspiObjects::InterfacesOf(const Target& target) const {
    if (target.isRoot)
        return {ACCESSIBLE, APPLICATION};
    const AccessibleNode& node = target.Node();
    std::vector<String> interfaces = {ACCESSIBLE, COMPONENT};
    if (!node.actions.empty())
        interfaces.push_back(ACTION);
    if (node.hasText)
        interfaces.push_back(TEXT);
    if (node.editable)
        interfaces.push_back(EDITABLE_TEXT);
    if (node.isTable)
        interfaces.push_back(TABLE);
    // A menu has a selection without being a table, while a table has both interfaces.
    if (node.isTable || node.role == AccessibleRole::Menu)
        interfaces.push_back(SELECTION);
    return interfaces;
}

// The protocol names an object by a pair, the connection's unique bus name and the object's path.
// The result is negative on failure, like that of sd-bus itself, so callers can chain it with
// other appends.
int AtspiObjects::AppendReference(sd_bus_message* message, const String& id) {
    const String name = bus->GetUniqueName();
    return sd_bus_message_append(message, "(so)", name.c_str(), PathOf(id).c_str());
}

// The root's parent is the desktop given to SetDesktop, which lives on another connection, so its
// own bus name is sent instead of ours.
int AtspiObjects::AppendParent(sd_bus_message* message, const Target& target) {
    if (!target.isRoot)
        return AppendReference(message, target.found.parentId);
    std::lock_guard guard(lock);
    return sd_bus_message_append(message, "(so)", desktopName.c_str(), desktopPath.c_str());
}

// The application's children are the roots of its windows; a node's children come from its tree.
// After a failed append the loops add nothing more and the error is returned with the array left
// open, so the caller must drop the message.
int AtspiObjects::AppendChildren(sd_bus_message* message, const Target& target) {
    int result = sd_bus_message_open_container(message, 'a', "(so)");
    if (target.isRoot) {
        for (const auto& tree : store->GetWindows())
            if (result >= 0)
                result = AppendReference(message, tree->root.GetId());
    } else {
        for (const AccessibleNode& child : target.Node().children)
            if (result >= 0)
                result = AppendReference(message, child.GetId());
    }
    return result < 0 ? result : sd_bus_message_close_container(message);
}

// --- org.a11y.atspi.Accessible ------------------------------------------------------------

bool AtspiObjects::Accessible(sd_bus_message* call, const Target& target, const String& member) {
    // The reply is made before the member is known, so every way out below has to release it.
    sd_bus_message* reply = nullptr;
    if (sd_bus_message_new_method_return(call, &reply) < 0)
        return false;
    int result = 0;
    // Null stands for the application's root, and each branch that reads the node has to allow for
    // that.
    const AccessibleNode* node = target.isRoot ? nullptr : &target.Node();
    if (member == "GetRole") {
        result = sd_bus_message_append(reply, "u",
                                       uint32_t(node ? node->role : AccessibleRole::Application));
    } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
        result = sd_bus_message_append(reply, "s",
                                       RoleName(node ? node->role : AccessibleRole::Application));
    } else if (member == "GetState") {
        // The 64 states travel as an array of two 32-bit words, the low one first: state 33
        // becomes bit 1 of the second word. The 2 in the append is the array's length.
        uint64_t states = node ? node->states : 0;
        result = sd_bus_message_append(reply, "au", 2, uint32_t(states), uint32_t(states >> 32));
    } else if (member == "GetChildren") {
        result = AppendChildren(reply, target);
    } else if (member == "GetChildAtIndex") {
        // If the argument cannot be read, the index stays -1, fails both range tests and leads to
        // the null reference.
        int32_t index = -1;
        sd_bus_message_read(call, "i", &index);
        // Stays empty when the index is out of range, and that selects the null reference below.
        String id;
        if (target.isRoot) {
            auto windows = store->GetWindows();
            if (index >= 0 && index < int(windows.size()))
                id = windows[size_t(index)]->root.GetId();
        } else if (index >= 0 && index < int(node->children.size())) {
            id = node->children[size_t(index)].GetId();
        }
        result = id.empty() ? sd_bus_message_append(reply, "(so)", "", NULL_PATH)
                            : AppendReference(reply, id);
    } else if (member == "GetIndexInParent") {
        // The root has no place to report and answers -1; a node's place was found together with
        // the node.
        result = sd_bus_message_append(reply, "i", target.isRoot ? -1 : target.found.index);
    } else if (member == "GetRelationSet") {
        // The 0 is the array's length: no relations, so no elements follow.
        result = sd_bus_message_append(reply, "a(ua(so))", 0);
    } else if (member == "GetAttributes") {
        result = sd_bus_message_append(reply, "a{ss}", 1, "toolkit", TOOLKIT_NAME);
    } else if (member == "GetApplication") {
        result = AppendReference(reply, AccessibleStore::ROOT_ID);
    } else if (member == "GetInterfaces") {
        result = sd_bus_message_open_container(reply, 'a', "s");
        // Once an append has failed the rest are skipped, so the first error is the one that
        // reaches the end.
        for (const String& interface : InterfacesOf(target))
            if (result >= 0)
                result = sd_bus_message_append(reply, "s", interface.c_str());
        if (result >= 0)
            result = sd_bus_message_close_container(reply);
    } else {
        // An unknown member has used nothing of the reply, which is released before the call is
        // handed back.
        sd_bus_message_unref(reply);
        return false;
    }
    // With a null bus, sd_bus_send uses the bus the message belongs to. Sending does not take over
    // our reference, so it is released in either case, and a reply that could not be built is
    // reported as not handled.
    if (result >= 0)
        sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return result >= 0;
}

// --- org.a11y.atspi.Application -----------------------------------------------------------

bool AtspiObjects::Application(sd_bus_message* call, const String& member) {
    if (member == "GetLocale") {
        sd_bus_reply_method_return(call, "s", "");
        return true;
    }
    if (member == "GetApplicationBusAddress") {
        sd_bus_reply_method_return(call, "s", ""); // no bus of our own: ask us on this one
        return true;
    }
    return false;
}

// --- org.a11y.atspi.Component -------------------------------------------------------------

bool AtspiObjects::Component(sd_bus_message* call, const Target& target, const String& member) {
    const AccessibleNode& node = target.Node();
    Rect extents = node.extents;
    // The tree holds screen coordinates. For window coordinates the corner of the window's root is
    // subtracted: with the window at (100, 50), a node at (120, 80) is answered as (20, 30).
    auto relative = [&](uint32_t coordType) {
        Rect rect = extents;
        if (coordType == COORDS_WINDOW) {
            const Rect window = target.found.tree->root.extents;
            rect = Rect(rect.left - window.left, rect.top - window.top, rect.right - window.left,
                        rect.bottom - window.top);
        }
        return rect;
    };
    if (member == "GetExtents") {
        uint32_t coordType = COORDS_SCREEN;
        sd_bus_message_read(call, "u", &coordType);
        // The right and bottom edges belong to the rectangle, hence the 1 added to both sizes:
        // from 10 to 19 the width is 9, but 10 pixels are covered.
        Rect rect = relative(coordType);
        sd_bus_reply_method_return(call, "(iiii)", Pixels(rect.left), Pixels(rect.top),
                                   Pixels(rect.Width() + 1), Pixels(rect.Height() + 1));
    } else if (member == "GetPosition") {
        uint32_t coordType = COORDS_SCREEN;
        sd_bus_message_read(call, "u", &coordType);
        Rect rect = relative(coordType);
        sd_bus_reply_method_return(call, "ii", Pixels(rect.left), Pixels(rect.top));
    } else if (member == "GetSize") {
        sd_bus_reply_method_return(call, "ii", Pixels(extents.Width() + 1),
                                   Pixels(extents.Height() + 1));
    } else if (member == "Contains" || member == "GetAccessibleAtPoint") {
        int32_t x = 0, y = 0;
        uint32_t coordType = COORDS_SCREEN;
        sd_bus_message_read(call, "iiu", &x, &y, &coordType);
        const Point point{float(x), float(y)};
        // The rectangle is converted here and the point stays as it came, so both are in the
        // caller's coordinates.
        if (member == "Contains") {
            sd_bus_reply_method_return(call, "b", relative(coordType).ContainsPixel(point));
            return true;
        }
        // The deepest showing node under the point.
        const AccessibleNode* hit = nullptr;
        // The search starts with the node's children. If none of them is hit the answer is the
        // null reference, not the node itself.
        const AccessibleNode* level = &node;
        // Here the point is converted once, not every rectangle: (20, 30) in a window at (100, 50)
        // becomes (120, 80) on the screen.
        const Point screen =
            coordType == COORDS_WINDOW ? point + target.found.tree->root.extents.LeftTop() : point;
        // Each round goes one level down into the first showing child that contains the point, and
        // the search ends at a level without one. A child that is not showing is passed over with
        // everything below it, and where siblings overlap the earlier one wins.
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (const AccessibleNode& child : level->children) {
                if (child.Has(STATE_SHOWING) && child.extents.ContainsPixel(screen)) {
                    hit = level = &child;
                    deeper = true;
                    break;
                }
            }
        }
        sd_bus_message* reply = nullptr;
        if (sd_bus_message_new_method_return(call, &reply) < 0)
            return false;
        if ((hit ? AppendReference(reply, hit->GetId())
                 : sd_bus_message_append(reply, "(so)", "", NULL_PATH)) >= 0)
            sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
    } else if (member == "GetLayer") {
        // A node whose parent is the application's root is a window; everything below it is a
        // widget.
        sd_bus_reply_method_return(
            call, "u",
            target.found.parentId == AccessibleStore::ROOT_ID ? LAYER_WINDOW : LAYER_WIDGET);
    } else if (member == "GetMDIZOrder") {
        sd_bus_reply_method_return(call, "n", int16_t(-1));
    } else if (member == "GetAlpha") {
        sd_bus_reply_method_return(call, "d", 1.0);
    } else if (member == "GrabFocus") {
        // True means that the window was sent the request, not that the focus has moved already.
        // The move is seen later, in a tree the window publishes.
        sd_bus_reply_method_return(call, "b", Send(target, AccessibleRequest::FOCUS));
    } else {
        return false;
    }
    return true;
}

// --- org.a11y.atspi.Action ----------------------------------------------------------------

bool AtspiObjects::Action(sd_bus_message* call, const Target& target, const String& member) {
    const std::vector<String>& actions = target.Node().actions;
    // This member takes no argument, so it must be handled before the index is read below.
    if (member == "GetActions") {
        sd_bus_message* reply = nullptr;
        if (sd_bus_message_new_method_return(call, &reply) < 0)
            return false;
        int result = sd_bus_message_open_container(reply, 'a', "(sss)");
        for (const String& action : actions)
            if (result >= 0)
                result = sd_bus_message_append(reply, "(sss)", action.c_str(), "", "");
        if (result >= 0 && sd_bus_message_close_container(reply) >= 0)
            sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return true;
    }
    // The remaining members all take an action's number, so it is read once for them. A call
    // without one gets the error before its member is even compared.
    int32_t index = -1;
    if (sd_bus_message_read(call, "i", &index) < 0)
        return ReplyError(call, "an action's number was expected");
    // Tested before the list is indexed; for an unknown action DoAction answers false and sends
    // nothing.
    const bool known = index >= 0 && index < int(actions.size());
    if (member == "GetName" || member == "GetLocalizedName")
        sd_bus_reply_method_return(call, "s", known ? actions[size_t(index)].c_str() : "");
    else if (member == "GetDescription" || member == "GetKeyBinding")
        sd_bus_reply_method_return(call, "s", "");
    else if (member == "DoAction")
        sd_bus_reply_method_return(call, "b",
                                   known && Send(target, AccessibleRequest::DO_ACTION, index));
    else
        return false;
    return true;
}

// --- org.a11y.atspi.Text and EditableText -------------------------------------------------

bool AtspiObjects::Text(sd_bus_message* call, const Target& target, const String& member) {
    const String& text = target.Node().text;
    // Offsets in these calls count characters while the text is stored as UTF-8 bytes, so every
    // offset passes through CharacterOffset or ByteOffset.
    const int32_t length = CharacterOffset(text, text.size());
    // Cuts out the characters from start up to, but not including, end; a negative or too large
    // end means the text's end. In "héllo", 1 to 3 covers bytes 1 to 4 and gives "él". The end is
    // settled first because clamp needs an upper bound that is not below 0.
    auto slice = [&](int32_t start, int32_t end) {
        if (end < 0 || end > length)
            end = length;
        start = std::clamp(start, 0, end);
        const size_t from = ByteOffset(text, start);
        return String(text.str().substr(from, ByteOffset(text, end) - from));
    };
    if (member == "GetText") {
        // These defaults ask for the whole text, since an end of -1 means up to the last
        // character.
        int32_t start = 0, end = -1;
        sd_bus_message_read(call, "ii", &start, &end);
        sd_bus_reply_method_return(call, "s", slice(start, end).c_str());
    } else if (member == "GetCharacterAtOffset") {
        int32_t offset = 0;
        sd_bus_message_read(call, "i", &offset);
        String one = slice(offset, offset + 1);
        // The code point itself, decoded from its UTF-8 bytes.
        int32_t codePoint = 0;
        const std::string& bytes = one.str();
        if (!bytes.empty()) {
            const uint8_t lead = uint8_t(bytes[0]);
            // The lead byte tells how many bytes follow, and the mask keeps its payload bits: five
            // for one byte more, four for two, three for three. For C3 A9 that is 3 from the lead,
            // then 3 * 64 + 41 = 233, the code point of "é".
            const int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
            codePoint = extra ? lead & (0x3f >> extra) : lead;
            for (size_t i = 1; i < bytes.size(); ++i)
                codePoint = (codePoint << 6) | (uint8_t(bytes[i]) & 0x3f);
        }
        sd_bus_reply_method_return(call, "i", codePoint);
    } else if (member == "GetTextAtOffset" || member == "GetStringAtOffset") {
        int32_t offset = 0;
        uint32_t boundary = BOUNDARY_CHAR;
        sd_bus_message_read(call, "iu", &offset, &boundary);
        // The reply is the piece of text with its start and end in characters. The range is tested
        // first, so the single character exists when slice is asked for it.
        if (boundary == BOUNDARY_CHAR && offset >= 0 && offset < length)
            sd_bus_reply_method_return(call, "sii", slice(offset, offset + 1).c_str(), offset,
                                       offset + 1);
        else
            sd_bus_reply_method_return(call, "sii", text.c_str(), 0, length);
    } else if (member == "GetNSelections") {
        // The tree describes a caret but no selected range, so the count is 0 and the calls that
        // would set a range answer false.
        sd_bus_reply_method_return(call, "i", 0);
    } else if (member == "GetSelection") {
        sd_bus_reply_method_return(call, "ii", 0, 0);
    } else if (member == "SetCaretOffset" || member == "AddSelection" ||
               member == "RemoveSelection" || member == "SetSelection") {
        sd_bus_reply_method_return(call, "b", false); // only the user's keys move the caret
    } else if (member == "GetDefaultAttributes" || member == "GetAttributes") {
        sd_bus_reply_method_return(call, "a{ss}", 0);
    } else {
        return false;
    }
    return true;
}

// Every edit is worked out as the complete new text and sent as one SET_TEXT request. It starts
// from the text in the published tree, so two edits sent before the window publishes again are
// both based on the same old text.
bool AtspiObjects::EditableText(sd_bus_message* call, const Target& target, const String& member) {
    const String& text = target.Node().text;
    String value;
    if (member == "SetTextContents") {
        const char* contents = nullptr;
        if (sd_bus_message_read(call, "s", &contents) < 0)
            return ReplyError(call, "a text was expected");
        value = contents;
    } else if (member == "InsertText") {
        int32_t position = 0, length = 0;
        const char* inserted = nullptr;
        if (sd_bus_message_read(call, "isi", &position, &inserted, &length) < 0)
            return ReplyError(call, "a position, a text and its length were expected");
        String piece(inserted);
        // The length is counted in characters and cuts the inserted text. With "abcd", position 2,
        // "xyz" and length 2, the piece is "xy" and the result "abxycd". A negative length is
        // taken as 0.
        piece = String(piece.str().substr(0, ByteOffset(piece, std::max(length, 0))));
        // ByteOffset clamps, so a position below 0 inserts at the start and one past the end
        // appends.
        const size_t at = ByteOffset(text, position);
        value = String(text.str().substr(0, at) + piece.str() + text.str().substr(at));
    } else if (member == "DeleteText") {
        int32_t start = 0, end = 0;
        if (sd_bus_message_read(call, "ii", &start, &end) < 0)
            return ReplyError(call, "a start and an end were expected");
        // Both ends are clamped to the text. Deleting 1 to 3 from "héllo" removes bytes 1 to 4 and
        // leaves "hlo"; an empty or reversed range leaves the text as it was.
        const size_t from = ByteOffset(text, start), to = ByteOffset(text, end);
        value = from < to ? String(text.str().substr(0, from) + text.str().substr(to)) : text;
    } else {
        return false;
    }
    // The answer tells whether the request was sent; the reader learns of the new text from the
    // next published tree.
    sd_bus_reply_method_return(call, "b", Send(target, AccessibleRequest::SET_TEXT, 0, value));
    return true;
}

// --- org.a11y.atspi.Table and Selection ---------------------------------------------------

bool AtspiObjects::Table(sd_bus_message* call, const Target& target, const String& member) {
    // Rows are the table's children and cells are the rows' children, while the number of columns
    // comes from the titles.
    const AccessibleNode& node = target.Node();
    const int32_t rows = int32_t(node.children.size());
    const int32_t columns = int32_t(node.columnTitles.size());
    auto selectedRows = [&] {
        std::vector<int32_t> selected;
        for (int32_t row = 0; row < rows; ++row)
            if (node.children[size_t(row)].Has(STATE_SELECTED))
                selected.push_back(row);
        return selected;
    };
    int32_t row = 0, column = 0;
    // Looks at `row` by reference, so it has to be called after the argument has been read into
    // it.
    auto validRow = [&] { return row >= 0 && row < rows; };
    if (member == "GetAccessibleAt") {
        sd_bus_message_read(call, "ii", &row, &column);
        sd_bus_message* reply = nullptr;
        if (sd_bus_message_new_method_return(call, &reply) < 0)
            return false;
        // The order of the tests matters, as the row must be valid before its cells are counted.
        // The column is checked against that row's own cells, not against the titles, so a short
        // row cannot be read past its end.
        const bool found = validRow() && column >= 0 &&
                           column < int32_t(node.children[size_t(row)].children.size());
        if ((found ? AppendReference(reply,
                                     node.children[size_t(row)].children[size_t(column)].GetId())
                   : sd_bus_message_append(reply, "(so)", "", NULL_PATH)) >= 0)
            sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
    } else if (member == "GetIndexAt") {
        // The table's children are its rows.
        sd_bus_message_read(call, "ii", &row, &column);
        sd_bus_reply_method_return(call, "i", validRow() ? row : -1);
    } else if (member == "GetRowAtIndex") {
        // Since a child's index is its row number, the index is read straight into `row` and
        // handed back if it is valid.
        sd_bus_message_read(call, "i", &row);
        sd_bus_reply_method_return(call, "i", validRow() ? row : -1);
    } else if (member == "GetColumnAtIndex") {
        sd_bus_message_read(call, "i", &row);
        // A child of the table is a whole row, so the column it begins in is 0.
        sd_bus_reply_method_return(call, "i", validRow() ? 0 : -1);
    } else if (member == "GetColumnDescription") {
        sd_bus_message_read(call, "i", &column);
        sd_bus_reply_method_return(
            call, "s",
            column >= 0 && column < columns ? node.columnTitles[size_t(column)].c_str() : "");
    } else if (member == "GetRowDescription") {
        sd_bus_reply_method_return(call, "s", "");
    } else if (member == "GetRowExtentAt" || member == "GetColumnExtentAt") {
        // No cell spans several rows or columns.
        sd_bus_reply_method_return(call, "i", 1);
    } else if (member == "GetSelectedRows") {
        std::vector<int32_t> selected = selectedRows();
        sd_bus_message* reply = nullptr;
        if (sd_bus_message_new_method_return(call, &reply) < 0)
            return false;
        // sd-bus wants the size in bytes, not the number of elements: three rows are 12 bytes.
        if (sd_bus_message_append_array(reply, 'i', selected.data(),
                                        selected.size() * sizeof(int32_t)) >= 0)
            sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
    } else if (member == "GetSelectedColumns") {
        sd_bus_reply_method_return(call, "ai", 0);
    } else if (member == "IsRowSelected" || member == "IsSelected") {
        // IsSelected names a cell and IsRowSelected a row, so the signature depends on the member;
        // with "i" the second pointer is left unused. The column does not affect the answer,
        // because selection belongs to whole rows.
        sd_bus_message_read(call, member == "IsSelected" ? "ii" : "i", &row, &column);
        sd_bus_reply_method_return(call, "b",
                                   validRow() && node.children[size_t(row)].Has(STATE_SELECTED));
    } else if (member == "IsColumnSelected") {
        sd_bus_reply_method_return(call, "b", false);
    } else if (member == "AddRowSelection" || member == "RemoveRowSelection") {
        sd_bus_message_read(call, "i", &row);
        AccessibleRequest::Kind kind =
            member == "AddRowSelection" ? AccessibleRequest::SELECT : AccessibleRequest::DESELECT;
        // The request is sent for the table with the row as its index, and Send works out the
        // row's part from that. The range test comes first, so nothing is sent for a row that does
        // not exist.
        sd_bus_reply_method_return(call, "b", validRow() && Send(target, kind, row));
    } else {
        return false;
    }
    return true;
}

bool AtspiObjects::Selection(sd_bus_message* call, const Target& target, const String& member) {
    const AccessibleNode& node = target.Node();
    // The places of the selected children, in order. Two kinds of index are in use below:
    // GetSelectedChild and DeselectSelectedChild count within this list, the other members count
    // among all children. With children 2 and 5 selected, selected child 1 is child 5.
    std::vector<int32_t> selected;
    for (size_t child = 0; child < node.children.size(); ++child)
        if (node.children[child].Has(STATE_SELECTED))
            selected.push_back(int32_t(child));
    int32_t index = -1;
    auto validChild = [&] { return index >= 0 && index < int32_t(node.children.size()); };
    if (member == "GetSelectedChild") {
        sd_bus_message_read(call, "i", &index);
        sd_bus_message* reply = nullptr;
        if (sd_bus_message_new_method_return(call, &reply) < 0)
            return false;
        // Checked against the length of the selection, because the index is a place in that list.
        const bool found = index >= 0 && index < int32_t(selected.size());
        if ((found ? AppendReference(reply, node.children[size_t(selected[size_t(index)])].GetId())
                   : sd_bus_message_append(reply, "(so)", "", NULL_PATH)) >= 0)
            sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
    } else if (member == "IsChildSelected") {
        sd_bus_message_read(call, "i", &index);
        sd_bus_reply_method_return(
            call, "b", validChild() && node.children[size_t(index)].Has(STATE_SELECTED));
    } else if (member == "SelectChild" || member == "DeselectChild") {
        sd_bus_message_read(call, "i", &index);
        AccessibleRequest::Kind kind =
            member == "SelectChild" ? AccessibleRequest::SELECT : AccessibleRequest::DESELECT;
        sd_bus_reply_method_return(call, "b", validChild() && Send(target, kind, index));
    } else if (member == "DeselectSelectedChild") {
        sd_bus_message_read(call, "i", &index);
        const bool found = index >= 0 && index < int32_t(selected.size());
        // The place in the selection is translated to the child's own index, which is what the
        // request carries.
        sd_bus_reply_method_return(
            call, "b", found && Send(target, AccessibleRequest::DESELECT, selected[size_t(index)]));
    } else if (member == "ClearSelection") {
        bool sent = true;
        // Send stands before the && so that it runs for every row; the other way round, one
        // failure would keep the remaining rows from being asked. With nothing selected the answer
        // is true.
        for (int32_t row : selected)
            sent = Send(target, AccessibleRequest::DESELECT, row) && sent;
        sd_bus_reply_method_return(call, "b", sent);
    } else if (member == "SelectAll") {
        sd_bus_reply_method_return(call, "b", false); // one row at a time is what users can do
    } else {
        return false;
    }
    return true;
}

// --- Properties and introspection ---------------------------------------------------------

std::vector<String> AtspiObjects::PropertyNames(const String& interface) const {
    if (interface == ACCESSIBLE)
        return {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId"};
    if (interface == APPLICATION)
        return {"ToolkitName", "Version", "AtspiVersion", "Id"};
    if (interface == ACTION)
        return {"NActions"};
    if (interface == TEXT)
        return {"CharacterCount", "CaretOffset"};
    if (interface == TABLE)
        return {"NRows", "NColumns", "NSelectedRows", "NSelectedColumns", "Caption", "Summary"};
    if (interface == SELECTION)
        return {"NSelectedChildren"};
    return {};
}

// Appends one property as a variant, for both Get and GetAll. False means an unknown name or a
// failed append, and the message may then be half written, so the caller must not go on with it.
bool AtspiObjects::AppendProperty(sd_bus_message* reply, const Target& target,
                                  const String& interface, const String& name) {
    const AccessibleNode* node = target.isRoot ? nullptr : &target.Node();
    // In sd-bus a "v" is followed by the signature of what is inside and then by the value itself.
    auto text = [&](const String& value) {
        return sd_bus_message_append(reply, "v", "s", value.c_str()) >= 0;
    };
    auto number = [&](int32_t value) { return sd_bus_message_append(reply, "v", "i", value) >= 0; };
    // The variant is opened by hand because AppendParent writes its pair directly into the
    // message. Each step runs only if the one before it succeeded.
    auto reference = [&](auto append) {
        return sd_bus_message_open_container(reply, 'v', "(so)") >= 0 && append() >= 0 &&
               sd_bus_message_close_container(reply) >= 0;
    };
    // Reads the node without a test, so it may be called only in the branches that have made sure
    // there is one.
    auto selectedCount = [&] {
        int32_t count = 0;
        for (const AccessibleNode& child : node->children)
            count += child.Has(STATE_SELECTED) ? 1 : 0;
        return count;
    };
    if (interface == ACCESSIBLE) {
        if (name == "Name")
            return text(node ? node->name : applicationName);
        if (name == "Description")
            return text(node ? node->description : String());
        if (name == "Locale")
            return text("");
        if (name == "AccessibleId")
            return text(target.id);
        // Has to agree with what AppendChildren lists: a node's children, or the windows for the
        // root.
        if (name == "ChildCount")
            return number(node ? int32_t(node->children.size())
                               : int32_t(store->GetWindows().size()));
        if (name == "Parent")
            return reference([&] { return AppendParent(reply, target); });
    } else if (interface == APPLICATION) {
        if (name == "ToolkitName")
            return text(TOOLKIT_NAME);
        if (name == "Version")
            return text(TOOLKIT_VERSION);
        if (name == "AtspiVersion")
            return text(PROTOCOL_VERSION);
        // The number the registry stored through Set.
        if (name == "Id")
            return number(applicationId);
    } else if (interface == ACTION && node) {
        if (name == "NActions")
            return number(int32_t(node->actions.size()));
    } else if (interface == TEXT && node) {
        if (name == "CharacterCount")
            return number(CharacterOffset(node->text, node->text.size()));
        // The tree keeps the caret in bytes; the protocol wants characters, as in the caret
        // events.
        if (name == "CaretOffset")
            return number(CharacterOffset(node->text, node->caret));
    } else if (interface == TABLE && node) {
        if (name == "NRows")
            return number(int32_t(node->children.size()));
        if (name == "NColumns")
            return number(int32_t(node->columnTitles.size()));
        if (name == "NSelectedRows")
            return number(selectedCount());
        // Matches GetSelectedColumns, which returns an empty array.
        if (name == "NSelectedColumns")
            return number(0);
        if (name == "Caption" || name == "Summary")
            return reference([&] { return sd_bus_message_append(reply, "(so)", "", NULL_PATH); });
    } else if (interface == SELECTION && node) {
        if (name == "NSelectedChildren")
            return number(selectedCount());
    }
    return false;
}

bool AtspiObjects::Properties(sd_bus_message* call, const Target& target, const String& member) {
    const char* interface = nullptr;
    if (member == "Set") {
        const char* name = nullptr;
        // Reads the two names and leaves the message at the value, which the test for "Id" then
        // reads from the same place.
        if (sd_bus_message_read(call, "ss", &interface, &name) < 0)
            return ReplyError(call, "an interface and a property were expected");
        // The registry numbers the applications; nothing else here can be set.
        if (target.isRoot && String(interface) == APPLICATION && String(name) == "Id" &&
            sd_bus_message_read(call, "v", "i", &applicationId) >= 0) {
            sd_bus_reply_method_return(call, "");
            return true;
        }
        // Everything else ends here, including an "Id" whose value is not a 32-bit integer.
        sd_bus_reply_method_errorf(call, SD_BUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only",
                                   name ? name : "");
        return true;
    }
    // Shared by Get and GetAll, which fill it and meet at the send below; the error paths return
    // before that.
    sd_bus_message* reply = nullptr;
    if (member == "Get") {
        const char* name = nullptr;
        if (sd_bus_message_read(call, "ss", &interface, &name) < 0)
            return ReplyError(call, "an interface and a property were expected");
        if (sd_bus_message_new_method_return(call, &reply) < 0)
            return false;
        // Only the interfaces the node has: a button has no character count, not one of 0.
        std::vector<String> interfaces = InterfacesOf(target);
        if (std::find(interfaces.begin(), interfaces.end(), interface) == interfaces.end() ||
            !AppendProperty(reply, target, interface, name)) {
            // AppendProperty may have written part of the variant, so this reply is dropped and an
            // error is sent in its place.
            sd_bus_message_unref(reply);
            sd_bus_reply_method_errorf(call, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no property %s.%s",
                                       interface, name);
            return true;
        }
    } else if (member == "GetAll") {
        if (sd_bus_message_read(call, "s", &interface) < 0)
            return ReplyError(call, "an interface was expected");
        if (sd_bus_message_new_method_return(call, &reply) < 0)
            return false;
        // An interface the object lacks gives an empty dictionary here, where Get answers with an
        // error.
        std::vector<String> interfaces = InterfacesOf(target);
        const bool has =
            std::find(interfaces.begin(), interfaces.end(), interface) != interfaces.end();
        int result = sd_bus_message_open_container(reply, 'a', "{sv}");
        for (const String& name : has ? PropertyNames(interface) : std::vector<String>()) {
            if (result < 0)
                break;
            // Each property is a dictionary entry: its name, then its value as a variant.
            result = sd_bus_message_open_container(reply, 'e', "sv");
            if (result >= 0)
                result = sd_bus_message_append(reply, "s", name.c_str());
            // The bool becomes an error number, so that one `result` carries any failure through
            // the loop and stops it at the next name.
            if (result >= 0)
                result = AppendProperty(reply, target, interface, name) ? 0 : -EINVAL;
            if (result >= 0)
                result = sd_bus_message_close_container(reply);
        }
        // The array is closed only when every entry in it has been closed.
        if (result >= 0)
            sd_bus_message_close_container(reply);
    } else {
        return false;
    }
    sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return true;
}

// Names the object's interfaces without their members or child objects. Properties is added by
// hand because InterfacesOf leaves it out.
bool AtspiObjects::Introspect(sd_bus_message* call, const Target& target) {
    String xml = "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection "
                 "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
                 "<node>\n";
    for (const String& interface : InterfacesOf(target))
        xml += "  <interface name=\"" + interface + "\"/>\n";
    xml += "  <interface name=\"org.freedesktop.DBus.Properties\"/>\n</node>\n";
    sd_bus_reply_method_return(call, "s", xml.c_str());
    return true;
}

// Turns a call into a request to the window that owns the node. True means the window's message
// was accepted; the outcome shows up later in a published tree. The root has no view behind it and
// answers false.
bool AtspiObjects::Send(const Target& target, int kind, int index, const String& text) {
    if (target.isRoot)
        return false;
    AccessibleRequest request;
    request.kind = AccessibleRequest::Kind(kind);
    // Owner and part are copied from the published node, so the window can find the view it means
    // without reaching into this tree.
    request.owner = target.Node().owner;
    request.part = target.Node().part;
    // The index keeps the child's place even when the part is replaced below: choosing row 3 of a
    // whole-view table sends that row's part together with index 3. The cast to size_t there turns
    // a negative index into a huge one, so a single comparison covers both ends.
    request.index = index;
    request.text = text;
    // A table's or a menu's child is chosen by its part on the table's own view.
    if ((kind == AccessibleRequest::SELECT || kind == AccessibleRequest::DESELECT) &&
        request.part == AccessibleNode::WHOLE_VIEW && size_t(index) < target.Node().children.size())
        request.part = target.Node().children[size_t(index)].part;
    // Never waits: the bus thread must not stall on a busy window.
    return Messenger::FromToken(target.found.window)
               .SendMessage(AccessibleTree::RequestMessage(request), nullptr, 0) == OK;
}

} // namespace os
