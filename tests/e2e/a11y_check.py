#!/usr/bin/python3
"""The station window as a screen reader sees it over the accessibility bus (AT-SPI): the
window is named by the survey's title; the next control is a button named "Continuar" that has
the focus on the title page and turns the page when pressed; every page is a panel (never a
frame, a window's role) named by its heading, and its title is a heading; each question's
options are a group named by the question; the refusal is read as a message box;
every radio button of the classification page and of page p7 names its question and its
option; the face pictures have descriptions.
    a11y_check.py
With --scaled FACTOR, the station scaled to the screen (Escala=pantalla, the window at the
screen's origin) instead: its next control and its title page lie where the screen shows them,
the design's rectangles times the factor.
    a11y_check.py --scaled FACTOR
Exits 1 with the reason on the first thing a screen reader would miss.
"""
import sys
import time

import pyatspi


TITLE = "Encuesta de satisfacción del empleado"


def fail(reason):
    print("FAILED: " + reason)
    sys.exit(1)


def wait_for(find, what, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    fail("not seen over the bus: " + what)


def walk(node, showing_only=True):
    for child in node:
        if child is None:
            continue
        if showing_only and not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        yield child
        yield from walk(child, showing_only)


def station():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name.lower().startswith("sondix"):
            for window in app:
                if window is not None and window.name == TITLE:
                    return app, window
    return None


def nodes(root, role):
    return [n for n in walk(root) if n.getRoleName() == role]


def named(root, role, name):
    return next((n for n in nodes(root, role) if n.name == name), None)


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("Press", "press", "Toggle"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    fail("%s '%s' offers no press action: %s" % (node.getRoleName(), node.name, names))


def page_shown(window, heading):
    page = wait_for(lambda: next((n for n in walk(window) if n.name == heading and
                                  n.getRoleName() not in ("label", "heading", "notification", "filler")),
                                 None),
                    "the page named '%s'" % heading)
    if page.getRoleName() != "panel":
        fail("the page '%s' is a '%s', not a panel" % (heading, page.getRoleName()))
    return page


def main():
    app, window = wait_for(station, "the station's window named " + TITLE)
    page_shown(window, TITLE)
    if not named(window, "heading", TITLE):
        fail("the title page's title is no heading")
    continuar = wait_for(lambda: named(window, "push button", "Continuar"),
                         "a push button named Continuar")
    wait_for(lambda: continuar.getState().contains(pyatspi.STATE_FOCUSED),
             "the focus on Continuar on the title page")
    press(continuar)
    page_shown(window, "INFORMACION GENERAL")
    time.sleep(0.6)  # a second press within the double-click time is none
    press(continuar)
    page_shown(window, "SEÑALE SU PLANTA:")

    # The refusal on the incomplete page is read as a message box with its text.
    time.sleep(0.6)
    press(continuar)

    def refusal():
        for top in app:
            if top is None or top.name != "Sondix":
                continue
            texts = [n.name for n in walk(top)] + [n.queryText().getText(0, -1)
                                                   for n in walk(top)
                                                   if n.getRoleName() == "label" and not n.name]
            if any("Faltan respuestas" in t for t in texts):
                return top
        return None
    box = wait_for(refusal, "the refusal as a window named Sondix holding its text")
    if box.getRoleName() not in ("alert", "dialog"):
        fail("the refusal is a '%s', not a message box" % box.getRoleName())
    press(wait_for(lambda: named(box, "push button", "Aceptar"), "the refusal's Aceptar button"))
    wait_for(lambda: refusal() is None, "the refusal closed")

    radios = nodes(window, "radio button")
    expected = {"SEÑALE SU PLANTA: LINEA ROBLE", "SEÑALE SU TURNO: SEGUNDO",
                "SEÑALE SU CLASIFICACION: DIRECTO"}
    missing = expected - {r.name for r in radios}
    if missing:
        fail("classification page radio names lack %s; they are %s"
             % (sorted(missing), [r.name for r in radios]))
    for prefix in ("SEÑALE SU PLANTA", "SEÑALE SU TURNO", "SEÑALE SU CLASIFICACION",
                   "SEÑALE SU DEPARTAMENTO"):
        first = next((r for r in radios if r.name.startswith(prefix)), None)
        if first is None:
            fail("no radio button of " + prefix)
        press(first)
        wait_for(lambda: first.getState().contains(pyatspi.STATE_CHECKED),
                 first.name + " checked")
    time.sleep(0.6)
    press(continuar)
    page_shown(window, "Integración")

    if not named(window, "heading", "Integración"):
        fail("page p7's title is no heading")
    group = named(window, "panel", "1. Me siento integrado a Altiven.")
    if group is None or len([n for n in walk(group) if n.getRoleName() == "radio button"]) != 5:
        fail("the options of question 1 are not a group named by it")
    radios = nodes(window, "radio button")
    names = [r.name for r in radios]
    if len(names) != 30 or len(set(names)) != 30:
        fail("page p7 shows %d radio buttons with %d names: %s" % (len(names), len(set(names)),
                                                                   names))
    wanted = "1. Me siento integrado a Altiven.: Totalmente de acuerdo"
    if wanted not in names:
        fail("no radio button named '%s': %s" % (wanted, names[:5]))
    faces = [n.name for n in nodes(window, "image") if n.name.startswith("Cara")]
    if "Cara de la columna «Totalmente de acuerdo»" not in faces or len(faces) != 5:
        fail("the faces are described as %s" % faces)
    print("PASSED: Continuar, page headings, the refusal box, %d radio names such as '%s', "
          "%d faces" % (len(names), wanted, len(faces)))


def scaled(factor):
    app, window = wait_for(station, "the station's window named " + TITLE)
    page = page_shown(window, TITLE)
    continuar = wait_for(lambda: named(window, "push button", "Continuar"),
                         "a push button named Continuar")
    for node, design in ((continuar, (623, 560, 169, 32)), (page, (8, 8, 784, 535))):
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        got = (e.x, e.y, e.width, e.height)
        want = tuple(round(v * factor) for v in design)
        if any(abs(g - w) > 2 for g, w in zip(got, want)):
            fail("%s '%s' reported at %s, shown at %s" % (node.getRoleName(), node.name, got, want))
    print("PASSED: scaled by %s, Continuar and the title page reported where they are shown"
          % factor)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--scaled":
        scaled(float(sys.argv[2]))
    else:
        main()
