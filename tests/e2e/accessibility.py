"""The window as a screen reader sees it, over a private accessibility bus.

GTK publishes its widgets over AT-SPI on every backend, so the tests read and
press the window's controls this way where no X server takes keys (Wayland)
and wherever they check what a screen reader reads. Each test module gets a
private session bus of its own (module_bus).

Run as a script, this module is the accessibility client itself (it runs in a
process of its own, so that it connects to the test's bus and no other):
    accessibility.py view PID TITLE     prints the window's lists, buttons and links as JSON
    accessibility.py controls PID TITLE prints every control's role, name and label as JSON
    accessibility.py click PID LABEL    presses the button LABEL
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from launcher import TITLE, stop_group, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))


def module_bus():
    """A bus for the calling test module's cases: started now (call it from
    setUpModule), stopped once the module's tests are done."""
    bus = AccessibilityBus().start()
    unittest.addModuleCleanup(bus.stop)
    return bus


class AccessibilityBus:
    """A private session bus; GTK publishes its widgets on the accessibility bus it finds there."""

    def __init__(self):
        self.proc = None

    def start(self, timeout=20):
        self.runtime_dir = tempfile.mkdtemp(prefix="galvorance-a11y.")
        # Without a display in its environment the accessibility bus does not
        # announce itself on anybody's X server.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")
        return self

    def environment(self):
        """What a launcher needs to publish its window on this bus."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    @staticmethod
    def prepare(run, bus):
        """Puts a LauncherRun on the bus: the toolkit's accessibility bridge stays on."""
        run.env.pop("NO_AT_BRIDGE", None)
        run.env.pop("AT_SPI_BUS_ADDRESS", None)
        run.env.update(bus.environment())

    def client(self, *args, timeout=30):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS")}
        env.update(self.environment())
        result = subprocess.run(["/usr/bin/python3", "-W", "ignore", os.path.join(HERE, "accessibility.py"),
                                 *map(str, args)],
                                env=env, capture_output=True, text=True, timeout=timeout)
        return result

    def read(self, run, command, timeout=20):
        """What the client's command (view or controls) prints of the run's window
        once it is shown; fails the test otherwise."""
        last = [""]

        def shown():
            if run.proc.poll() is not None:
                run.fail(f"the launcher ended with status {run.proc.returncode} before showing its window")
            result = self.client(command, run.proc.pid, TITLE)
            if result.returncode == 0:
                return json.loads(result.stdout)
            last[0] = result.stdout + result.stderr
            return None

        found = wait_until(shown, timeout, interval=0.1)
        if found is None:
            run.fail(f"the launcher's window was not shown on the accessibility bus: {last[0]}")
        return found

    def view(self, run, timeout=20):
        """The window's lists, buttons and links (see _view)."""
        return self.read(run, "view", timeout)

    def controls(self, run, timeout=20):
        """Every control of the window as a screen reader reads it (see _controls)."""
        return self.read(run, "controls", timeout)

    def click(self, run, label):
        result = self.client("click", run.proc.pid, label)
        if result.returncode != 0:
            run.fail(f"could not press {label!r}: {result.stdout}{result.stderr}")

    def stop(self):
        stop_group(self.proc)
        if self.proc is not None:
            self.proc.stdout.close()
        self.proc = None
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


# --- the accessibility client (runs as its own process) -------------------

def _application(Atspi, pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def _walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from _walk(child)


def _box(Atspi, node):
    e = Atspi.Component.get_extents(node, Atspi.CoordType.WINDOW)
    return [e.x, e.y, e.width, e.height]


def _view(Atspi, pid, title):
    """The shown frame named title: its box, the lists by the label beside them
    (selected text and entries), the buttons and check boxes, the links'
    addresses, and the box of every control that is showing, all in window
    coordinates."""
    app = _application(Atspi, pid)
    if app is None:
        return None
    frames = [n for n in _walk(app) if n.get_role_name() == "frame" and n.get_name() == title]
    if not frames or not frames[0].get_state_set().contains(Atspi.StateType.SHOWING):
        return None
    frame = frames[0]
    nodes = list(_walk(frame))
    showing = [n for n in nodes if n.get_state_set().contains(Atspi.StateType.SHOWING)]
    labels = [(n.get_name(), _box(Atspi, n)) for n in showing
              if n.get_role_name() == "label" and n.get_name()]
    lists = {}
    for combo in (n for n in showing if n.get_role_name() == "combo box"):
        x, y, w, h = _box(Atspi, combo)
        # The label of a list stands to its left, on the same line.
        beside = [(x - (lx + lw), name) for name, (lx, ly, lw, lh) in labels
                  if lx + lw <= x and y <= ly + lh / 2 <= y + h]
        name = min(beside)[1] if beside else f"list at {x},{y}"
        entries = [item.get_name() for item in _walk(combo) if item.get_role_name() == "menu item"]
        lists[name] = {"selected": combo.get_name(), "entries": entries}
    return {
        "frame": _box(Atspi, frame),
        "lists": lists,
        "buttons": {n.get_name(): n.get_state_set().contains(Atspi.StateType.SENSITIVE)
                    for n in showing if n.get_role_name() == "push button"},
        "checks": {n.get_name(): n.get_state_set().contains(Atspi.StateType.CHECKED)
                   for n in showing if n.get_role_name() == "check box"},
        "links": {n.get_name(): n.get_hyperlink().get_uri(0) for n in showing
                  if "Hyperlink" in n.get_interfaces()},
        "controls": [[n.get_role_name(), n.get_name()] + _box(Atspi, n) for n in showing
                     if n.get_role_name() in ("combo box", "push button", "check box", "label", "icon")
                     and n.get_name() != "Close"],
    }


# The roles a player reaches or reads; the frame's own parts (its panels,
# the filler around the grid) are left out.
ROLES = ("combo box", "push button", "check box", "label", "link", "icon", "text")


def _labelled_by(Atspi, node):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def _controls(Atspi, pid, title):
    """Every control of the shown frame named title, in the order of the
    accessibility tree: its role, its name, the names of what labels it
    (LABELLED_BY), whether it has the keyboard focus, and its box in window
    coordinates."""
    app = _application(Atspi, pid)
    frames = [n for n in _walk(app) if n.get_role_name() == "frame" and n.get_name() == title] if app else []
    if not frames or not frames[0].get_state_set().contains(Atspi.StateType.SHOWING):
        return None
    controls = []
    for node in _walk(frames[0]):
        if node.get_role_name() not in ROLES or node.get_name() == "Close":
            continue
        if not node.get_state_set().contains(Atspi.StateType.SHOWING):
            continue
        controls.append({"role": node.get_role_name(), "name": node.get_name(),
                         "labelled_by": _labelled_by(Atspi, node),
                         "focused": node.get_state_set().contains(Atspi.StateType.FOCUSED),
                         "box": _box(Atspi, node)})
    return controls


def _main(argv):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    command, pid, text = argv[0], int(argv[1]), argv[2]
    if command in ("view", "controls"):
        found = (_view if command == "view" else _controls)(Atspi, pid, text)
        if found is None:
            print("not shown yet")
            return 1
        print(json.dumps(found))
        return 0
    if command == "click":
        app = _application(Atspi, pid)
        buttons = [n for n in _walk(app) if n.get_role_name() == "push button"
                   and n.get_name() == text] if app else []
        if not buttons:
            print(f"no button {text!r}")
            return 1
        return 0 if Atspi.Action.do_action(buttons[0], 0) else 1
    print(f"unknown command {command!r}")
    return 2


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
