#!/usr/bin/python3
"""What a screen reader finds in Quvantel through AT-SPI: every window by its caption, every
button by its caption and pressable, every label by its text, as the forms give them.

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


def form_captions(unit):
    """The window caption, button captions and label texts of forms/UNIT.ui."""
    window = ElementTree.parse(f"{forms_dir}/{unit}.ui").getroot().find("widget")
    title = window.find("property[@name='windowTitle']/string").text
    buttons, labels = [], []
    for widget in window.iter("widget"):
        text = widget.find("property[@name='text']/string")
        if text is None or not text.text:
            continue
        if widget.get("class") in ("Button", "BitBtn"):
            buttons.append(drawn(text.text))
        elif widget.get("class") in ("QLabel", "StaticText"):
            labels.append(drawn(text.text))
    return title, sorted(buttons), sorted(labels)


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


def descendants(node, role):
    found = []
    for child in node:
        if child is None:
            continue
        if child.getRole() == role:
            found.append(child)
        found.extend(descendants(child, role))
    return found


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == "Press":
            actions.doAction(i)
            return
    failures.append(f"button '{node.name}' offers no Press action")


def check(app, unit):
    """Checks one window against its form; returns its buttons by name."""
    title, buttons, labels = form_captions(unit)
    node = wait_for(f"the window '{title}'", lambda: window(app, title))
    seen_buttons = {b.name: b for b in descendants(node, pyatspi.ROLE_PUSH_BUTTON)}
    seen_labels = sorted(label.name for label in descendants(node, pyatspi.ROLE_LABEL))
    if sorted(seen_buttons) != buttons:
        failures.append(f"{unit} buttons: {sorted(seen_buttons)}, the form: {buttons}")
    if seen_labels != labels:
        failures.append(f"{unit} labels: {seen_labels}, the form: {labels}")
    for button in seen_buttons.values():
        if not button.queryAction().nActions:
            failures.append(f"{unit} button '{button.name}' cannot be pressed")
    print(f"{unit} '{title}': {len(seen_buttons)} buttons, {len(seen_labels)} labels")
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
