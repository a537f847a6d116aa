#!/usr/bin/python3
"""The running Dock read and driven the way a screen reader does, through pyatspi.

Runs in the session screen_reader_on_x11.sh sets up (a private session bus with the
accessibility bus's launcher, a private X server, the Dock, ten quick-launch entries).
Every wait ends on the event that answers it, or fails at its deadline.
    screen_reader.py DAWNRUN
"""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

DAWNRUN = sys.argv[1]
DEADLINE_MS = 20000
APPLICATION = "Dawnrun"
EDITOR_TITLE = "Quick Launch Settings"
FULL_TEXT = "You can only add 10 programs."
QUICK_LABELS = ["Prog%d" % n for n in range(1, 11)]
# The events after which a wait looks again: the tree's and the windows' changes.
TREE_EVENTS = ["object:children-changed", "window:create", "window:destroy",
               "object:state-changed", "object:property-change", "focus:",
               "object:text-changed", "object:text-caret-moved"]


def fail(why):
    print("screen reader: " + why, file=sys.stderr)
    sys.exit(1)


def wait_for(what, found, events=TREE_EVENTS):
    """What found() returns once it is true, looking again after each event; fails at the
    deadline with `what`."""
    result = found()
    if result:
        return result
    loop = GLib.MainLoop()
    answer = []

    def look(_event=None):
        value = found()
        if value and not answer:
            answer.append(value)
            loop.quit()

    def give_up():
        loop.quit()
        return False

    pyatspi.Registry.registerEventListener(look, *events)
    timer = GLib.timeout_add(DEADLINE_MS, give_up)
    # Between the first look and the listener's registration an event may have passed.
    GLib.idle_add(lambda: look() and False)
    loop.run()
    if answer:  # the deadline's timer has not fired: it goes with the wait
        GLib.source_remove(timer)
    pyatspi.Registry.deregisterEventListener(look, *events)
    if not answer:
        fail("no %s within %d s" % (what, DEADLINE_MS // 1000))
    return answer[0]


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APPLICATION:
            return app
    return None


def window(role, name=None):
    app = application()
    if app is None:
        return None
    for child in app:
        if child is not None and child.getRole() == role and (name is None or child.name == name):
            return child
    return None


def descendant(root, role, name=None):
    return pyatspi.findDescendant(
        root, lambda node: node is not None and node.getRole() == role
        and (name is None or node.name == name))


def open_menu():
    for top in application() or []:
        menu = top is not None and descendant(top, pyatspi.ROLE_MENU)
        if menu:
            return menu
    return None


def set_listening(on):
    subprocess.run(["busctl", "--user", "set-property", "org.a11y.Bus", "/org/a11y/bus",
                    "org.a11y.Status", "IsEnabled", "b", "true" if on else "false"],
                   check=True, timeout=DEADLINE_MS / 1000)


def dawnrun(*arguments):
    subprocess.run([DAWNRUN] + list(arguments), check=True, timeout=DEADLINE_MS / 1000)


# 1. Nobody listens: the Dock is not on the accessibility bus. Told that a reader listens, it
#    comes, with its strip's icon: a push button with the two actions of its menus.
if application() is not None:
    fail("the Dock is on the accessibility bus while nobody listens")
set_listening(True)
app = wait_for("Dawnrun application", application)
icon = wait_for("strip icon", lambda: descendant(app, pyatspi.ROLE_PUSH_BUTTON, "Dawnrun"))
actions = icon.queryAction()
names = [actions.getName(i) for i in range(actions.nActions)]
if names != ["open quick launch", "open menu"]:
    fail("the icon's actions are %s" % names)

# 2. The quick-launch editor, opened over the Dock's session bus object: a frame with the
#    list as a table of ten rows, and "Find & Add", which with ten rows says why it cannot.
dawnrun("show", "quick")
editor = wait_for("editor frame", lambda: window(pyatspi.ROLE_FRAME, EDITOR_TITLE))
def table_of_ten():
    table = descendant(editor, pyatspi.ROLE_TABLE)
    return table if table is not None and table.queryTable().nRows == 10 else None


table = wait_for("list of ten", table_of_ten)
cells = table.queryTable()
first = [cells.getAccessibleAt(row, 0).name for row in range(cells.nRows)]
if first != QUICK_LABELS:
    fail("the table's first column reads %s" % first)
add = descendant(editor, pyatspi.ROLE_PUSH_BUTTON, "Find & Add")
if add is None:
    fail("no push button \"Find & Add\" in the editor")
if not add.getState().contains(pyatspi.STATE_ENABLED):
    fail("\"Find & Add\" is not enabled")
add.queryAction().doAction(0)
alert = wait_for("alert", lambda: window(pyatspi.ROLE_ALERT))
label = wait_for("alert text", lambda: descendant(alert, pyatspi.ROLE_LABEL))
text = label.queryText()
read = text.getText(0, text.characterCount)
if read != FULL_TEXT:
    fail("the alert reads %r, not %r" % (read, FULL_TEXT))
ok = descendant(alert, pyatspi.ROLE_PUSH_BUTTON)
ok.queryAction().doAction(0)
wait_for("alert to close", lambda: window(pyatspi.ROLE_ALERT) is None)

# 3. A field, named by its label: its text set as a reader's user would, read back with the
#    caret after it (in characters: the name has a letter of two bytes).
field = descendant(editor, pyatspi.ROLE_ENTRY, "Name:")
if field is None:
    fail("no entry named \"Name:\" in the editor")
field.queryEditableText().setTextContents("Größe")
wait_for("field's new text", lambda: field.queryText().getText(0, -1) == "Größe")
if field.queryText().caretOffset != 5:
    fail("the caret is at %d, not after the text" % field.queryText().caretOffset)

# 4. Selecting a row through the table is the list's own selection, and says so.
selected = []
pyatspi.Registry.registerEventListener(selected.append, "object:selection-changed")
table.querySelection().selectChild(2)
wait_for("third row selected", lambda: table.getChildAtIndex(2).getState().contains(
    pyatspi.STATE_SELECTED) and selected)
pyatspi.Registry.deregisterEventListener(selected.append, "object:selection-changed")

# 5. The quick-launch menu, opened over the bus: its items by role, with their labels, each
#    enabled and with the action "click", which chooses it and closes the menu.
dawnrun("menu", "quick")
menu = wait_for("quick-launch menu", open_menu)
items = [item for item in menu if item is not None and item.getRole() == pyatspi.ROLE_MENU_ITEM]
labels = [item.name for item in items]
if labels != QUICK_LABELS:
    fail("the menu's items read %s" % labels)
for item in items:
    action = item.queryAction()
    if not item.getState().contains(pyatspi.STATE_ENABLED) or action.getName(0) != "click":
        fail("menu item %s is not an enabled item with \"click\"" % item.name)
items[2].queryAction().doAction(0)
wait_for("menu to close", lambda: open_menu() is None)

# 6. The move buttons are read by what they do, not by their arrows, with a sentence on it,
#    and move the selected row (still the third) through their action.
def first_column():
    return [cells.getAccessibleAt(row, 0).name for row in range(cells.nRows)]


for arrow in ["/\\", "\\/"]:
    if descendant(editor, pyatspi.ROLE_PUSH_BUTTON, arrow) is not None:
        fail("a push button is read as %r" % arrow)
moves = {}
for spoken, says in [("Move up", "up the list"), ("Move down", "down the list")]:
    button = descendant(editor, pyatspi.ROLE_PUSH_BUTTON, spoken)
    if button is None:
        fail("no push button %r in the editor" % spoken)
    if says not in button.description:
        fail("%r is described as %r" % (spoken, button.description))
    moves[spoken] = button
moved_up = QUICK_LABELS[:1] + [QUICK_LABELS[2], QUICK_LABELS[1]] + QUICK_LABELS[3:]
moves["Move up"].queryAction().doAction(0)
wait_for("third row moved up", lambda: first_column() == moved_up)
moves["Move down"].queryAction().doAction(0)
wait_for("the row moved back down", lambda: first_column() == QUICK_LABELS)

# 7. Nobody listens any more: the Dock leaves the accessibility bus.
set_listening(False)
wait_for("Dawnrun to leave the bus", lambda: application() is None)
# A reader that comes again finds it again, as it is now: the editor still open.
set_listening(True)
wait_for("Dawnrun back with its editor",
         lambda: window(pyatspi.ROLE_FRAME, EDITOR_TITLE) is not None)
set_listening(False)
wait_for("Dawnrun to leave the bus again", lambda: application() is None)
print("screen reader: ok")
