"""Reads and drives a running program through the accessibility bus, as a screen reader does.

  atspi_reader.py dump APP
      one line per object shown on screen: depth, role, name, description and states, tab-separated
  atspi_reader.py do APP ROLE NAME press|focus|set-text|extents [TEXT]
      acts on the first object shown with that role and name (extents: prints where it is on
      the screen, as x y width height); exit status 1 when there is none

APP is the application's name on the bus. Objects that are not shown are listed without their
children, which a screen reader would not visit either.
"""

import sys

import pyatspi


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def states(node):
    return sorted(pyatspi.stateToString(s).lower() for s in node.getState().getStates())


def walk(node, depth=0):
    shown = states(node)
    yield depth, node, shown
    if depth > 0 and "showing" not in shown:
        return
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def one_line(text):
    return (text or "").replace("\t", " ").replace("\n", "\\n")


def dump(app):
    for depth, node, shown in walk(app):
        print("\t".join([str(depth), node.getRoleName(), one_line(node.name),
                         one_line(node.description), ",".join(shown)]))
    return 0


def act(app, role, name, action, text):
    for _, node, shown in walk(app):
        if node.getRoleName() != role or node.name != name or "showing" not in shown:
            continue
        if action == "set-text":
            return 0 if node.queryEditableText().setTextContents(text) else 1
        if action == "focus":
            return 0 if node.queryComponent().grabFocus() else 1
        if action == "extents":
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(box.x, box.y, box.width, box.height)
            return 0
        actions = node.queryAction()
        for i in range(actions.nActions):
            if actions.getName(i) == "Press":
                return 0 if actions.doAction(i) else 1
        return 1
    return 1


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    app = application(argv[2])
    if app is None:
        return 1
    if argv[1] == "dump":
        return dump(app)
    if argv[1] == "do" and len(argv) >= 6:
        return act(app, argv[3], argv[4], argv[5], argv[6] if len(argv) > 6 else "")
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
