#!/usr/bin/python3
"""What a screen reader finds in Quvantel through AT-SPI: every window as a frame named by its
caption, every button by its caption and pressable, every label by its text, every panel by its
caption, every edit field named by the label that is its buddy and labelled by it, as the forms
give them.

Runs against the program already started on the session's accessibility bus; opens the hub and
the four tools by pressing their buttons through AT-SPI, as a screen-reader user would, then
goes back to the start screen and ends the program with its 關閉系統.
Usage: accessibility.py FORMS_DIR
"""
import sys
import time
import xml.etree.ElementTree as ElementTree

import pyatspi

forms_dir = sys.argv[1]
failures = []


def drawn(caption):
    """A caption as shown: "&" marks the access key and is not shown; "&&" is one "&"."""
    return caption.replace("&&", "\x01").replace("&", "").replace("\x01", "&")


class Form:
    """What forms/UNIT.ui gives a screen reader: the window caption, the button captions, the
    label texts, the panel captions, and for each edit field the text of its buddy label (None
    for an edit that is no label's buddy)."""

    def __init__(self, unit):
        window = ElementTree.parse(f"{forms_dir}/{unit}.ui").getroot().find("widget")
        self.title = window.find("property[@name='windowTitle']/string").text
        buttons, labels, panels, buddies, edits = [], [], [], {}, []
        for widget in window.iter("widget"):
            kind = widget.get("class")
            if kind == "Edit":
                edits.append(widget.get("name"))
            buddy = widget.find("property[@name='buddy']/cstring")
            text = widget.find("property[@name='text']/string")
            if text is None or not text.text:
                continue
            if buddy is not None:
                buddies[buddy.text] = drawn(text.text)
            if kind in ("Button", "BitBtn"):
                buttons.append(drawn(text.text))
            elif kind in ("QLabel", "StaticText"):
                labels.append(drawn(text.text))
            elif kind == "Panel":
                panels.append(text.text)
        self.buttons = sorted(buttons)
        self.labels = sorted(labels)
        self.panels = sorted(panels)
        self.edits = sorted((buddies.get(edit) for edit in edits), key=str)


def wait_for(what, find, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    sys.exit(f"FAIL: {what} did not appear on the accessibility bus")


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "quvantel":
            return app
    return None


def window(app, title):
    for child in app:
        if child is not None and child.name == title and \
                child.getState().contains(pyatspi.STATE_SHOWING):
            return child
    return None


def descendants(node, matches):
    """Everything under the node that `matches` accepts."""
    found = []
    for child in node:
        if child is None:
            continue
        if matches(child):
            found.append(child)
        found.extend(descendants(child, matches))
    return found


def of_role(role):
    return lambda node: node.getRole() == role


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == "Press":
            actions.doAction(i)
            return
    failures.append(f"button '{node.name}' offers no Press action")


def labelled_by(node):
    """The names of what the node is labelled by."""
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def panel(captions):
    """Accepts what carries one of the panels' captions as its name and is no button or label."""
    return lambda node: node.name in captions and \
        node.getRole() not in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LABEL)


def check(app, unit):
    """Checks one window against its form; returns its buttons by name."""
    form = Form(unit)
    node = wait_for(f"the window '{form.title}'", lambda: window(app, form.title))
    if node.getRole() != pyatspi.ROLE_FRAME:
        failures.append(f"{unit} window '{form.title}' is a {node.getRoleName()}, not a frame")
    seen_buttons = {b.name: b for b in descendants(node, of_role(pyatspi.ROLE_PUSH_BUTTON))}
    seen_labels = sorted(label.name for label in descendants(node, of_role(pyatspi.ROLE_LABEL)))
    seen_panels = sorted(p.name for p in descendants(node, panel(set(form.panels))))
    edits = descendants(node, of_role(pyatspi.ROLE_TEXT))
    seen_edits = sorted((edit.name or None for edit in edits), key=str)
    if sorted(seen_buttons) != form.buttons:
        failures.append(f"{unit} buttons: {sorted(seen_buttons)}, the form: {form.buttons}")
    if seen_labels != form.labels:
        failures.append(f"{unit} labels: {seen_labels}, the form: {form.labels}")
    if seen_panels != form.panels:
        failures.append(f"{unit} panels: {seen_panels}, the form: {form.panels}")
    if seen_edits != form.edits:
        failures.append(f"{unit} edits named: {seen_edits}, the form's buddies: {form.edits}")
    for edit in edits:
        if edit.name and labelled_by(edit) != [edit.name]:
            failures.append(f"{unit} edit '{edit.name}' is labelled by {labelled_by(edit)}")
    for button in seen_buttons.values():
        if not button.queryAction().nActions:
            failures.append(f"{unit} button '{button.name}' cannot be pressed")
    print(f"{unit} '{form.title}': {len(seen_buttons)} buttons, {len(seen_labels)} labels, "
          f"{len(seen_panels)} panels, {len(edits)} edits")
    return seen_buttons


app = wait_for("the program", application)
start = check(app, "Unit1")
press(start["進入系統"])
hub = check(app, "Unit2")
for tool, unit in (("四則運算", "Unit3"), ("字串相加", "Unit4"), ("簡易計算機", "Unit5"),
                   ("判斷大小", "Unit6")):
    press(hub[tool])
    check(app, unit)

# Back to the start screen, and its 關閉系統 ends the program (the caller checks the exit code).
press(hub["回主表單"])
press(check(app, "Unit1")["關閉系統"])

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
