// The events a reader is sent for what changed between two trees of a window: one case per
// kind of change, each with the events in the order a reader gets them.
#include "accessibility/AtspiEvents.h"

#include <gtest/gtest.h>

namespace {

using os::AccessibleNode;
using os::AccessibleRole;
using os::AccessibleWindow;
using os::AtspiEvent;

// Builds before and after trees of one editor window, passes each pair to os::DiffTrees and
// compares the returned list with the expected one by ==, so the order, source and payload of the
// events count as much as their kind. Window() puts the tree together from Node(), Field() and
// List(), and its defaults make two calls equal, so a case can change one argument and see what
// that alone causes. Event() takes source ids from nodes, so both sides meet on the same strings.
// The second test checks the conversions between byte and character offsets by themselves.
constexpr os::handler_token WINDOW = 100;
constexpr os::handler_token FIRST = 101;
// Some expected events spell ids as text, "102" for this button, "100" for the window and "104_1"
// for the list's second row, so a changed token needs those strings changed too.
constexpr os::handler_token SECOND = 102;
constexpr os::handler_token FIELD = 103;
constexpr os::handler_token LIST = 104;
constexpr const char* OBJECT = "org.a11y.atspi.Event.Object";
constexpr const char* WINDOW_EVENTS = "org.a11y.atspi.Event.Window";
constexpr const char* FOCUS = "org.a11y.atspi.Event.Focus";

// A part of -1 stands for the view itself; a row has its view's owner and a part of its own, which
// tells its id from the view's.
AccessibleNode Node(os::handler_token owner, AccessibleRole role, const char* name,
                    std::initializer_list<os::AccessibleState> states = {}, int part = -1) {
    AccessibleNode node;
    node.owner = owner;
    node.part = part;
    node.role = role;
    node.name = name;
    for (os::AccessibleState state : states)
        node.Set(state);
    return node;
}

// The caret is given in bytes: the end of "grüß" is 6, because ü and ß take two bytes each.
AccessibleNode Field(const char* text, size_t caret) {
    AccessibleNode field = Node(FIELD, AccessibleRole::Entry, "");
    field.hasText = field.editable = true;
    field.text = text;
    field.caret = caret;
    return field;
}

// Either index can be -1 for no such row, since the loop compares it with rows 0 and 1. Both rows
// are there whatever the arguments, so two lists differ in states alone.
AccessibleNode List(int selectedRow, int focusedRow = -1) {
    AccessibleNode list = Node(LIST, AccessibleRole::Table, "");
    list.isTable = true;
    for (int row = 0; row < 2; ++row) {
        AccessibleNode node = Node(LIST, AccessibleRole::TableRow, "", {}, row);
        node.Set(os::STATE_SELECTED, row == selectedRow);
        node.Set(os::STATE_FOCUSED, row == focusedRow);
        list.children.push_back(node);
    }
    return list;
}

// A frame with two buttons (the first focused unless `focusSecond`), a field and a list.
AccessibleWindow Window(bool active = true, bool focusSecond = false, bool withSecond = true,
                        AccessibleNode field = Field("abc", 3), AccessibleNode list = List(0)) {
    AccessibleWindow tree;
    tree.window = WINDOW;
    tree.active = active;
    tree.root = Node(WINDOW, AccessibleRole::Frame, "Editor");
    tree.root.Set(os::STATE_ACTIVE, active);
    tree.root.children.push_back(Node(FIRST, AccessibleRole::PushButton, "Add"));
    // A row focused through `list` does not take the focus from this button: in the table cursor
    // case both trees keep it focused, so it adds no event of its own.
    tree.root.children[0].Set(os::STATE_FOCUSED, !focusSecond);
    // The second button sits at index 1, between the first and the field. Leaving it out moves the
    // field and the list up one place, yet the cases expect a single ChildrenChanged with index 1
    // and nothing for the views that moved.
    if (withSecond) {
        tree.root.children.push_back(Node(SECOND, AccessibleRole::PushButton, "Remove"));
        tree.root.children.back().Set(os::STATE_FOCUSED, focusSecond);
    }
    tree.root.children.push_back(field);
    tree.root.children.push_back(list);
    return tree;
}

AtspiEvent Event(os::handler_token owner, const char* interface, const char* member,
                 const char* detail = "", int32_t detail1 = 0, int32_t detail2 = 0,
                 AtspiEvent::DataKind kind = AtspiEvent::DATA_NONE, const char* data = "",
                 int part = -1) {
    AtspiEvent event;
    AccessibleNode source;
    source.owner = owner;
    source.part = part;
    // Owner 0 stands for the application's root, which has the fixed id "root" instead of one
    // taken from a node.
    event.sourceId = owner == 0 ? os::String("root") : source.GetId();
    event.interface = interface;
    event.member = member;
    event.detail = detail;
    event.detail1 = detail1;
    event.detail2 = detail2;
    event.dataKind = kind;
    event.data = data;
    return event;
}

// Text for a failure message, one event a line. It leaves out the interface and the data kind, so
// when both lists print alike, look at those two.
std::string Describe(const std::vector<AtspiEvent>& events) {
    std::string text;
    for (const AtspiEvent& event : events)
        text += event.sourceId.str() + " " + event.member.str() + ":" + event.detail.str() + " " +
                std::to_string(event.detail1) + " " + std::to_string(event.detail2) + " " +
                event.data.str() + "\n";
    return text;
}

TEST(AtspiEvents, EachChangeIsToldAsTheProtocolsEvents) {
    const AccessibleWindow unchanged = Window();
    const struct {
        const char* rule;
        std::optional<AccessibleWindow> before, after;
        // From "aé" to "aè" the last byte alone differs (C3 A9, C3 A8), but the change has to
        // start at the character: delete 1 at offset 1, insert 1 at offset 1. The caret stays at
        // byte 3, so no TextCaretMoved is due. With "grüßx" it goes from byte 6 to 7, told as
        // character 5.
        std::vector<AtspiEvent> events;
    } cases[] = {
        {"nothing changed, nothing is sent", unchanged, unchanged, {}},
        {"a window that comes active brings its focus with it",
         std::nullopt,
         Window(),
         {Event(0, OBJECT, "ChildrenChanged", "add", 2, 0, AtspiEvent::DATA_OBJECT, "100"),
          Event(WINDOW, WINDOW_EVENTS, "Create", "", 0, 0, AtspiEvent::DATA_TEXT, "Editor"),
          Event(WINDOW, OBJECT, "StateChanged", "active", 1),
          Event(WINDOW, WINDOW_EVENTS, "Activate", "", 0, 0, AtspiEvent::DATA_TEXT, "Editor"),
          Event(FIRST, OBJECT, "StateChanged", "focused", 1), Event(FIRST, FOCUS, "Focus")}},
        {"a window that goes",
         Window(),
         std::nullopt,
         {Event(0, OBJECT, "ChildrenChanged", "remove", 2, 0, AtspiEvent::DATA_OBJECT, "100"),
          Event(WINDOW, WINDOW_EVENTS, "Destroy", "", 0, 0, AtspiEvent::DATA_TEXT, "Editor")}},
        {"the window loses the keyboard",
         Window(true),
         Window(false),
         {Event(WINDOW, OBJECT, "StateChanged", "active", 0),
          Event(WINDOW, WINDOW_EVENTS, "Deactivate", "", 0, 0, AtspiEvent::DATA_TEXT, "Editor")}},
        {"focus moves: the old loses it before the new one is focused",
         Window(),
         Window(true, true),
         {Event(FIRST, OBJECT, "StateChanged", "focused", 0),
          Event(SECOND, OBJECT, "StateChanged", "focused", 1), Event(SECOND, FOCUS, "Focus")}},
        {"a view that goes is told on its parent, at the place it had",
         Window(),
         Window(true, false, false),
         {Event(WINDOW, OBJECT, "ChildrenChanged", "remove", 1, 0, AtspiEvent::DATA_OBJECT,
                "102")}},
        {"a view that comes likewise",
         Window(true, false, false),
         Window(),
         {Event(WINDOW, OBJECT, "ChildrenChanged", "add", 1, 0, AtspiEvent::DATA_OBJECT, "102")}},
        {"typing inserts at the caret, in characters, not bytes",
         Window(true, false, true, Field("grüß", 6)),
         Window(true, false, true, Field("grüßx", 7)),
         {Event(FIELD, OBJECT, "TextChanged", "insert", 4, 1, AtspiEvent::DATA_TEXT, "x"),
          Event(FIELD, OBJECT, "TextCaretMoved", "", 5)}},
        {"replacing a letter that shares its first byte is a delete and an insert of it whole",
         Window(true, false, true, Field("aé", 3)),
         Window(true, false, true, Field("aè", 3)),
         {Event(FIELD, OBJECT, "TextChanged", "delete", 1, 1, AtspiEvent::DATA_TEXT, "é"),
          Event(FIELD, OBJECT, "TextChanged", "insert", 1, 1, AtspiEvent::DATA_TEXT, "è")}},
        {"a row selected instead of another: both rows' states, and the table's selection",
         Window(true, false, true, Field("abc", 3), List(0)),
         Window(true, false, true, Field("abc", 3), List(1)),
         {Event(LIST, OBJECT, "SelectionChanged"),
          Event(LIST, OBJECT, "StateChanged", "selected", 0, 0, AtspiEvent::DATA_NONE, "", 0),
          Event(LIST, OBJECT, "StateChanged", "selected", 1, 0, AtspiEvent::DATA_NONE, "", 1)}},
        {"the cursor moves down a table: the row takes the focus and is the active descendant",
         Window(true, false, true, Field("abc", 3), List(0, 0)),
         Window(true, false, true, Field("abc", 3), List(0, 1)),
         {Event(LIST, OBJECT, "StateChanged", "focused", 0, 0, AtspiEvent::DATA_NONE, "", 0),
          Event(LIST, OBJECT, "StateChanged", "focused", 1, 0, AtspiEvent::DATA_NONE, "", 1),
          Event(LIST, FOCUS, "Focus", "", 0, 0, AtspiEvent::DATA_NONE, "", 1),
          Event(LIST, OBJECT, "ActiveDescendantChanged", "", 0, 0, AtspiEvent::DATA_OBJECT,
                "104_1")}},
    };
    for (const auto& c : cases) {
        // A missing tree is passed as null: none before for a window that comes, none after for
        // one that goes. In those two cases the 2 comes back as the first detail of the root's
        // ChildrenChanged.
        const std::vector<AtspiEvent> events =
            os::DiffTrees(c.before ? &*c.before : nullptr, c.after ? &*c.after : nullptr, 2);
        EXPECT_EQ(events, c.events) << c.rule << "\ngot:\n"
                                    << Describe(events) << "expected:\n"
                                    << Describe(c.events);
    }
}

TEST(AtspiEvents, OffsetsCountCodePointsAndStayInTheText) {
    // In "grüße" the characters start at bytes 0, 1, 2, 4 and 6. Byte 3 lies inside ü and still
    // gives 3, as if ü had been passed whole; 99 is past the end and gives the full 5.
    const struct {
        const char* text;
        size_t bytes;
        int32_t characters;
    } cases[] = {{"", 0, 0},      {"abc", 2, 2},   {"grüße", 3, 3},
                 {"grüße", 4, 3}, {"grüße", 7, 5}, {"grüße", 99, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(os::CharacterOffset(c.text, c.bytes), c.characters) << c.text << " " << c.bytes;
    // The way back lands on the first byte of a character, so byte 3 becomes character 3 and then
    // byte 4. Counts outside the text are held to its ends: 9 gives 7, -1 gives 0.
    const struct {
        const char* text;
        int32_t characters;
        size_t bytes;
    } back[] = {
        {"grüße", 0, 0}, {"grüße", 3, 4}, {"grüße", 5, 7}, {"grüße", 9, 7}, {"grüße", -1, 0}};
    for (const auto& c : back)
        EXPECT_EQ(os::ByteOffset(c.text, c.characters), c.bytes) << c.text << " " << c.characters;
}

} // namespace
