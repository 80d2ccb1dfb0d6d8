"""A Wayland desktop for the end-to-end tests, and the window as a screen reader sees it.

Weston runs on its headless backend with XWayland beside it, in a runtime
directory of its own. On Wayland there is no X server to send keys through, so
the tests read and press the window's controls over the accessibility bus
(AT-SPI), which GTK serves on every backend: a private session bus per test
module carries it.

Run as a script, this module is the accessibility client itself (it runs in a
process of its own, so that it connects to the test's bus and no other):
    wayland.py view PID TITLE     prints the window's controls as JSON
    wayland.py click PID LABEL    presses the button LABEL
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def _stop_group(proc, timeout=10):
    """Ends a process started in a session of its own, then what is left of its group."""
    if proc is None:
        return
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


class Weston:
    """A headless Wayland compositor of width x height device pixels, with XWayland;
    transform is weston's name of the output's turn ("rotate-90")."""

    def __init__(self, width=1920, height=1080, scale=1, transform="normal"):
        self.width, self.height, self.scale, self.transform = width, height, scale, transform
        self.proc = None
        self.runtime_dir = None

    @staticmethod
    def installed():
        return shutil.which("weston") is not None

    def start(self, timeout=20):
        # mkdtemp makes it 0700, as a runtime directory must be.
        self.runtime_dir = tempfile.mkdtemp(prefix="galvorance-wayland.")
        self.log = os.path.join(self.runtime_dir, "weston.log")
        self.wayland_display = f"galvorance-{os.getpid()}-{self.scale}-{self.transform}"
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", "--no-config",
             "--idle-time=0", f"--socket={self.wayland_display}", f"--width={self.width}",
             f"--height={self.height}", f"--scale={self.scale}", f"--transform={self.transform}",
             f"--log={self.log}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
            start_new_session=True)
        # XWayland's display is chosen by weston and named in its log; the
        # X server itself starts on the first X client.
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"weston ended with status {self.proc.returncode}:\n{self.log_text()}")
            found = re.search(r"xserver listening on display (:\d+)", self.log_text())
            if found and os.path.exists(os.path.join(self.runtime_dir, self.wayland_display)):
                self.x_display = found.group(1)
                return self
            time.sleep(0.05)
        raise RuntimeError(f"weston did not offer XWayland:\n{self.log_text()}")

    def log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        _stop_group(self.proc)
        self.proc = None
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            self.runtime_dir = None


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
        result = subprocess.run(["/usr/bin/python3", "-W", "ignore", os.path.join(HERE, "wayland.py"),
                                 *map(str, args)],
                                env=env, capture_output=True, text=True, timeout=timeout)
        return result

    def view(self, run, timeout=20):
        """The launcher window's controls once it is shown (see _view); fails the test otherwise."""
        from launcher import TITLE
        deadline = time.monotonic() + timeout
        last = ""
        while time.monotonic() < deadline:
            if run.proc.poll() is not None:
                run.fail(f"the launcher ended with status {run.proc.returncode} before showing its window")
            result = self.client("view", run.proc.pid, TITLE)
            if result.returncode == 0:
                return json.loads(result.stdout)
            last = result.stdout + result.stderr
            time.sleep(0.1)
        run.fail(f"the launcher's window was not shown on the accessibility bus: {last}")

    def click(self, run, label):
        result = self.client("click", run.proc.pid, label)
        if result.returncode != 0:
            run.fail(f"could not press {label!r}: {result.stdout}{result.stderr}")

    def stop(self):
        _stop_group(self.proc)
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
    (selected text and entries), the buttons and check boxes, and the box of
    every control that is showing, all in window coordinates."""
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
        "controls": [[n.get_role_name(), n.get_name()] + _box(Atspi, n) for n in showing
                     if n.get_role_name() in ("combo box", "push button", "check box", "label", "icon")
                     and n.get_name() != "Close"],
    }


def _main(argv):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    command, pid, text = argv[0], int(argv[1]), argv[2]
    if command == "view":
        view = _view(Atspi, pid, text)
        if view is None:
            print("not shown yet")
            return 1
        print(json.dumps(view))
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
