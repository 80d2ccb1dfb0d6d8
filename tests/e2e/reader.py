"""The launcher's window as a screen reader reads it.

controls(bus, run) gives, for every control of the run's shown window, its
role, its name, the names of what labels it (LABELLED_BY), whether it has the
keyboard focus and its box in window coordinates, in the order the
accessibility tree holds them. The reading is done by this module run as a
script (reader.py PID TITLE, printing JSON) in a process of its own, so that
it connects to the test's bus and no other.
"""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# The roles a player reaches or reads; the frame's own parts (its panels,
# the filler around the grid) are left out.
ROLES = ("combo box", "push button", "check box", "label", "link", "icon", "text")


def _walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from _walk(child)


def _labelled_by(Atspi, node):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def read(Atspi, pid, title):
    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    apps = [a for a in apps if a is not None and a.get_process_id() == pid]
    frames = [n for a in apps for n in _walk(a)
              if n.get_role_name() == "frame" and n.get_name() == title]
    if not frames or not frames[0].get_state_set().contains(Atspi.StateType.SHOWING):
        return None
    controls = []
    for node in _walk(frames[0]):
        if node.get_role_name() not in ROLES or node.get_name() == "Close":
            continue
        if not node.get_state_set().contains(Atspi.StateType.SHOWING):
            continue
        e = Atspi.Component.get_extents(node, Atspi.CoordType.WINDOW)
        controls.append({"role": node.get_role_name(), "name": node.get_name(),
                         "labelled_by": _labelled_by(Atspi, node),
                         "focused": node.get_state_set().contains(Atspi.StateType.FOCUSED),
                         "box": [e.x, e.y, e.width, e.height]})
    return controls


def controls(bus, run, timeout=20):
    """The controls of the run's window once it is shown, read over bus (an
    AccessibilityBus the run was prepared for); fails the test otherwise."""
    from launcher import TITLE
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS")}
    env.update(bus.environment())
    deadline = time.monotonic() + timeout
    last = ""
    while time.monotonic() < deadline:
        if run.proc.poll() is not None:
            run.fail(f"the launcher ended with status {run.proc.returncode} before showing its window")
        result = subprocess.run(["/usr/bin/python3", "-W", "ignore", os.path.join(HERE, "reader.py"),
                                 str(run.proc.pid), TITLE],
                                env=env, capture_output=True, text=True, timeout=30)
        if result.returncode == 0:
            return json.loads(result.stdout)
        last = result.stdout + result.stderr
        time.sleep(0.1)
    run.fail(f"the launcher's window was not shown on the accessibility bus: {last}")


def main(argv):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    controls = read(Atspi, int(argv[0]), argv[1])
    if controls is None:
        print("not shown yet")
        return 1
    print(json.dumps(controls))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
