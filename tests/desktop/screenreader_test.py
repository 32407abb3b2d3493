#!/usr/bin/python3
# Kobrinta read as a screen reader reads it: over AT-SPI, on a desktop with a session bus and
# the accessibility bus (run_desktop.sh with KOB_DESKTOP_ACCESSIBILITY=1), the program started
# on the demo eBay as a user starts it. Roles and names of the main window's controls, the
# grid's picture columns, a dialog with its texts, a box, and a search without hits that is
# heard. Keys go through the window system (xdotool), as the user types them.
#
# Usage: screenreader_test.py <kobdemoserver> <kobrinta>
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

WAIT_S = 30
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def wait_for(find, what, limit=WAIT_S):
    """Asks find() until it gives something, within the limit; fails the test otherwise."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # an object that went while it was read
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError("not within %d s: %s" % (limit, what))


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(keys), check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


def walk(node, depth=0):
    """Every object below node, the node first."""
    if node is None or depth > 40:
        return
    yield node
    try:
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def states(node):
    try:
        return node.getState()
    except Exception:
        return None


def showing(node):
    s = states(node)
    return s is not None and s.contains(pyatspi.STATE_SHOWING)


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def windows(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount)]


def focused(app):
    for window in windows(app):
        for node in walk(window):
            s = states(node)
            if s is not None and s.contains(pyatspi.STATE_FOCUSED):
                return node
    return None


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ""


# The controls a user works with; each must have a name a screen reader can say.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_PAGE_TAB,
}


def nameless_controls(window):
    missing = []
    for node in walk(window):
        if node.getRole() in CONTROL_ROLES and showing(node) and not node.name.strip():
            missing.append("%s in %s" % (node.getRoleName(), node.parent.name if node.parent else "?"))
    return missing


TEXT_ROLES = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)


def find(window, role, name):
    roles = role if isinstance(role, tuple) else (role,)
    for node in walk(window):
        if node.getRole() in roles and node.name == name:
            return node
    return None


def labelled_by(node):
    """The names of the labels a screen reader reads for the control (its buddy labels)."""
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def main():
    demo, kobrinta = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="kobscreenreader-")
    server = subprocess.Popen([demo, "--folder", folder, "--kobrinta", kobrinta])
    program_pid = None
    try:
        app = wait_for(lambda: app_named("kobrinta"), "the program on the accessibility bus")
        program_pid = app.get_process_id()
        main_window = wait_for(
            lambda: next((w for w in windows(app) if w.name.startswith("Kobrinta v") and showing(w)), None),
            "the main window")

        # The main window: a frame whose controls all have names, among them the search text,
        # the "x" button, the upper price, the list and the category field.
        check(main_window.getRole() == pyatspi.ROLE_FRAME, "the main window is a frame, not a %s" % main_window.getRoleName())
        missing = nameless_controls(main_window)
        check(not missing, "controls without a name: " + ", ".join(missing))
        check(find(main_window, pyatspi.ROLE_COMBO_BOX, "Suchtext") is not None, "no combo box \"Suchtext\"")
        check(find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Suchtext löschen") is not None, "no button \"Suchtext löschen\"")
        check(find(main_window, TEXT_ROLES, "bis") is not None, "no field \"bis\"")
        # A list box is named by its current entry; its caption is the label it is labelled by.
        labelled = [labelled_by(n) for n in walk(main_window) if n.getRole() == pyatspi.ROLE_COMBO_BOX]
        for caption in ("Kategorie", "Gebote", "Endet"):
            check([caption] in labelled, "no list box labelled \"%s\"" % caption)
        # The toolbars' buttons take the keyboard.
        save = find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Suche speichern")
        check(save is not None and states(save).contains(pyatspi.STATE_FOCUSABLE), "\"Suche speichern\" takes no focus")
        # The list: named, its picture columns named as their tooltips name them.
        grid = find(main_window, pyatspi.ROLE_TABLE, "Artikelliste")
        check(grid is not None, "no table \"Artikelliste\"")
        if grid is not None:
            headers = [c.name for c in (grid.getChildAtIndex(i) for i in range(grid.childCount))
                       if c is not None and c.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER]
            for name in ("Beobachten", "Erinnerung", "Bild", "PayPal", "Artikelname"):
                check(name in headers, "no column header \"%s\" (%s)" % (name, ", ".join(headers)))

        # A dialog: "Optionen", opened from its toolbar button by keys, is a dialog whose texts
        # are read.
        optionen = find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Optionen")
        optionen.queryComponent().grabFocus()
        wait_for(lambda: focused(app) is not None and focused(app).name == "Optionen", "the focus on \"Optionen\"")
        key("Return")
        dialog = wait_for(lambda: next((w for w in windows(app) if w.name == "Optionen" and showing(w)), None),
                          "the dialog \"Optionen\"")
        check(dialog.getRole() == pyatspi.ROLE_DIALOG, "\"Optionen\" is a %s, not a dialog" % dialog.getRoleName())
        labels = [n.name for n in walk(dialog) if n.getRole() == pyatspi.ROLE_LABEL and n.name.strip()]
        check(len(labels) >= 3, "the dialog's texts are not read: %s" % labels)
        missing = nameless_controls(dialog)
        check(not missing, "controls without a name in \"Optionen\": " + ", ".join(missing))
        key("Escape")
        wait_for(lambda: not any(w.name == "Optionen" and showing(w) for w in windows(app)), "\"Optionen\" closed")

        # A box: a search without a search text is told in an alert whose message is read.
        search = find(main_window, TEXT_ROLES, "Suchtext")
        search.queryComponent().grabFocus()
        wait_for(lambda: focused(app) is not None and focused(app).name == "Suchtext", "the focus in the search text")
        key("Return")
        box = wait_for(lambda: next((w for w in windows(app) if w.getRole() == pyatspi.ROLE_ALERT and showing(w)), None),
                       "the box about the missing search text")
        check("mindestens ein Suchtext" in box.description, "the box's message is not read: %r" % box.description)
        check(any(n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "OK" for n in walk(box)), "the box has no button \"OK\"")
        key("Return")
        wait_for(lambda: not any(w.getRole() == pyatspi.ROLE_ALERT and showing(w) for w in windows(app)), "the box closed")

        # A search without hits: the focus goes to the status text, which says so.
        wait_for(lambda: focused(app) is not None and focused(app).name == "Suchtext", "the focus back in the search text")
        type_text("zzzqqxx")
        key("Return")
        status = wait_for(
            lambda: (lambda f: f if f is not None and f.getRole() == pyatspi.ROLE_LABEL and f.name.startswith("Suche") else None)(focused(app)),
            "the focus on the status text after the search")
        check(status.name == "Suche abgeschlossen.", "the status text reads %r" % status.name)
        check(status.description == "Keine Artikel gefunden", "the status text does not say no article was found: %r" % status.description)
    except AssertionError as e:
        failures.append(str(e))
        print("FAILED: " + str(e), file=sys.stderr)
    finally:
        # The program ends as on the desktop's end signal; the demo server ends with it.
        if program_pid:
            try:
                os.kill(program_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            server.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
            failures.append("the demo did not end with the program")
        subprocess.run(["rm", "-rf", folder])
    if failures:
        print("%d failure(s)" % len(failures), file=sys.stderr)
        return 1
    print("screen reader test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
