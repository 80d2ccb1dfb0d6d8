"""Runs the built launcher as a player would, on the test run's X server.

Each LauncherRun has a temporary working directory and HOME of its own. The
launcher's standard output and error go to files there; every wait has a time
limit after which the test fails with a screenshot of the display.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from Xlib import X, display as xdisplay, protocol

LAUNCHER = os.environ.get("LAUNCHER", "")
TITLE = "Galvorance Game Launcher 1.0.1"
ARTIFACTS = os.environ.get("TEST_ARTIFACTS", os.path.join(tempfile.gettempdir(), "galvorance-artifacts"))

# A stand-in for the game: records its arguments, one per line, and its
# working directory, then keeps running for a while as a game would.
STAND_IN_GAME = """#!/bin/sh
dir=$(dirname "$0")
{ for a in "$0" "$@"; do printf '%s\\n' "$a"; done; } > "$dir/game-args.txt.tmp"
pwd > "$dir/game-cwd.txt"
mv "$dir/game-args.txt.tmp" "$dir/game-args.txt"
sleep "${STAND_IN_SECONDS:-30}"
"""


def test_display():
    var = os.environ.get("TEST_DISPLAY_VAR", "XVFB_DISPLAY")
    value = os.environ.get(var)
    if not value:
        raise unittest.SkipTest(f"{var} is not set: run the suite through scripts/test")
    return value


def write_stand_in_game(directory, name="Galvorance.x86_64", prelude=""):
    """Writes the stand-in game; prelude is shell run before it records anything."""
    path = os.path.join(directory, name)
    shebang, body = STAND_IN_GAME.split("\n", 1)
    with open(path, "w") as f:
        f.write(shebang + "\n" + prelude + body)
    os.chmod(path, 0o755)
    return path


def xrandr(*args, check=True, display=None):
    display = display or test_display()
    subprocess.run(["xrandr", "--display", display, *args],
                   check=check, capture_output=True, timeout=20)
    # Until a client probes the outputs again, GTK clients may be told of the old layout.
    subprocess.run(["xrandr", "--display", display], capture_output=True, timeout=20)


def xrandr_sizes(output, display=None):
    """The distinct mode names of an output, in xrandr's order (the server's own
    modes are named after their size)."""
    listing = subprocess.run(["xrandr", "--display", display or test_display()],
                             check=True, capture_output=True, text=True, timeout=20).stdout
    sizes, inside = [], False
    for line in listing.splitlines():
        if not line.startswith(" "):
            inside = line.startswith(output + " connected")
        elif inside and line.split()[0] not in sizes:
            sizes.append(line.split()[0])
    return sizes


# A size the dummy server's outputs lack (modeline of gtf 1152 648 60).
OWN_MODE = "1152x648"
OWN_MODELINE = ["59.91", "1152", "1200", "1320", "1488", "648", "649", "652", "671",
                "-hsync", "+vsync"]


def add_own_mode(test, output):
    """Gives one output of the shared test server OWN_MODE until the test ends."""
    # Left over by an earlier run, the mode is already there.
    xrandr("--newmode", OWN_MODE, *OWN_MODELINE, check=False)
    test.addCleanup(xrandr, "--rmmode", OWN_MODE, check=False)
    xrandr("--addmode", output, OWN_MODE)
    test.addCleanup(xrandr, "--delmode", output, OWN_MODE, check=False)


class LauncherRun:
    """One run of the launcher in a fresh working directory."""

    def __init__(self, test, preferences=None, env=None, cwd=None, args=(), wrapper=(),
                 display=None):
        self.test = test
        # A test that brings its own display server names it here.
        self.display = display or test_display()
        self.root = tempfile.mkdtemp(prefix="galvorance-e2e.")
        self.cwd = cwd or os.path.join(self.root, "work")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.cwd, exist_ok=True)
        os.makedirs(self.home, exist_ok=True)
        if preferences is not None:
            self.write("preferences.ini", preferences)
        self.env = {k: v for k, v in os.environ.items() if "SNAP" not in k}
        self.env.update({"DISPLAY": self.display, "HOME": self.home, "NO_AT_BRIDGE": "1"})
        self.env.update(env or {})
        self.args = list(args)
        # A command that runs the launcher in its place, e.g. in a private mount namespace;
        # it must end by exec'ing the launcher so that the process id stays the launcher's.
        self.wrapper = list(wrapper)
        self.proc = None
        self.window = None
        test.addCleanup(self.cleanup)

    # --- files -----------------------------------------------------------
    def path(self, name):
        return os.path.join(self.cwd, name)

    def write(self, name, data):
        mode = "wb" if isinstance(data, bytes) else "w"
        with open(self.path(name), mode) as f:
            f.write(data)

    def read(self, name, directory=None):
        with open(os.path.join(directory or self.cwd, name), "rb") as f:
            return f.read()

    def preferences(self):
        return self.read("preferences.ini").decode()

    # --- process ---------------------------------------------------------
    def start(self):
        self.stdout = open(os.path.join(self.root, "stdout.txt"), "wb")
        self.stderr = open(os.path.join(self.root, "stderr.txt"), "wb")
        self.proc = subprocess.Popen(self.wrapper + [LAUNCHER] + self.args, cwd=self.cwd, env=self.env,
                                     stdout=self.stdout, stderr=self.stderr,
                                     start_new_session=True)
        return self

    def wait_window(self, timeout=20, title=TITLE):
        """Waits until the launcher's window (or another of its windows with the
        given title) is mapped; returns its X id."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self.fail(f"the launcher ended with status {self.proc.returncode} before showing {title!r}")
            out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                                  "--name", "^" + re.escape(title) + "$"],
                                 env=self.env, capture_output=True, text=True).stdout.split()
            if out:
                self.window = int(out[0])
                return self.window
            time.sleep(0.05)
        self.fail(f"the launcher's window {title!r} did not appear")

    def wait_for_file(self, path, what, timeout=20):
        """Waits until path exists (something the launcher or the game writes);
        fails the test, saying what did not happen, when it does not."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path):
                return
            time.sleep(0.05)
        self.test.fail(f"{what} did not happen\nstdout:\n{self._tail('stdout.txt')}"
                       f"\nstderr:\n{self._tail('stderr.txt')}")

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("the launcher did not end")

    def output(self):
        """Standard output as text lines (the launcher must have ended)."""
        self.stdout.flush()
        with open(os.path.join(self.root, "stdout.txt"), "rb") as f:
            return f.read().decode("utf-8", "replace").splitlines()

    def log_texts(self):
        """Log lines without their "HH:MM:SS: " time stamp; other lines as they are."""
        texts = []
        for line in self.output():
            if len(line) > 10 and line[2] == ":" and line[5] == ":" and line[8:10] == ": ":
                texts.append(line[10:])
            else:
                texts.append(line)
        return texts

    def errors(self):
        self.stderr.flush()
        with open(os.path.join(self.root, "stderr.txt"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    # --- the player's actions --------------------------------------------
    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                       capture_output=True, timeout=20)

    # The keyboard focus chain in creation order; GTK wraps it at both ends.
    CHAIN = ["Monitor", "Resolution", "Fullscreen", "Quality", "Discord", "Scoreboard",
             "Website", "Command", "Start Game", "Reset Settings", "Exit"]

    def chain(self):
        return [c for c in self.CHAIN if c != "Command" or "SNAP" in self.env]

    def focus(self):
        """Gives the window the keyboard focus; wx then focuses the monitor list."""
        self.xdotool("windowfocus", "--sync", self.window)
        time.sleep(0.2)
        self.focused = "Monitor"

    def key(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)
        time.sleep(0.2)

    def goto(self, control):
        """Moves the keyboard focus to a control by the shortest run of Tabs."""
        if getattr(self, "focused", None) is None:
            self.focus()
        chain = self.chain()
        steps = (chain.index(control) - chain.index(self.focused)) % len(chain)
        keys = ["Tab"] * steps if steps <= len(chain) // 2 else ["shift+Tab"] * (len(chain) - steps)
        if keys:
            self.key(*keys)
        self.focused = control

    def press(self, label):
        """Presses a button (or toggles the check box) from the keyboard."""
        self.goto(label)
        self.key("space")

    def choose(self, control, steps):
        """Moves a list's selection by steps entries (Down, or Up when negative),
        as a player does on the focused list; each step raises the choice event."""
        self.goto(control)
        self.key(*(["Down"] * steps if steps > 0 else ["Up"] * -steps))

    def close_box(self):
        """Sends WM_DELETE_WINDOW, as a window manager's close box does."""
        d = xdisplay.Display(self.display)
        try:
            window = d.create_resource_object("window", self.window)
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask)
            # A round trip: with only a flush, closing the connection right away now and
            # then lost the message (about one run in fifty).
            d.sync()
        finally:
            d.close()

    def visible_windows(self):
        """Titles of the launcher's mapped top-level windows (a dialog would be one more)."""
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                             env=self.env, capture_output=True, text=True, timeout=20).stdout.split()
        return sorted(subprocess.run(["xdotool", "getwindowname", i], env=self.env,
                                     capture_output=True, text=True, timeout=20).stdout.rstrip("\n")
                      for i in ids)

    def selection(self, name="PRIMARY", timeout=5):
        """Text of an X selection as UTF-8, or None when nobody owns it. A text field
        the focus enters selects its text, which makes the launcher the PRIMARY owner."""
        d = xdisplay.Display(self.display)
        try:
            atom = d.intern_atom(name)
            if d.get_selection_owner(atom) == X.NONE:
                return None
            requestor = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
            target = d.intern_atom("GALVORANCE_TEST_SELECTION")
            requestor.convert_selection(atom, d.intern_atom("UTF8_STRING"), target, X.CurrentTime)
            d.flush()
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                while d.pending_events():
                    event = d.next_event()
                    if event.type == X.SelectionNotify:
                        if event.property == X.NONE:
                            return None
                        value = requestor.get_full_property(target, X.AnyPropertyType)
                        return value.value.decode() if value else ""
                time.sleep(0.05)
            self.fail(f"the owner of {name} did not answer")
        finally:
            d.close()

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name + ".png")
        subprocess.run(["/usr/bin/import", "-window", "root", "-depth", "8", path],
                       env=self.env, capture_output=True, timeout=20)
        return path

    def fail(self, message):
        shot = self.screenshot(self.test.id())
        self.kill()
        self.test.fail(f"{message}; screenshot: {shot}\nstdout:\n{self._tail('stdout.txt')}"
                       f"\nstderr:\n{self._tail('stderr.txt')}")

    def _tail(self, name):
        try:
            with open(os.path.join(self.root, name), "rb") as f:
                return f.read()[-2000:].decode("utf-8", "replace")
        except OSError:
            return ""

    def kill(self):
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()

    def cleanup(self):
        self.kill()
        for f in (getattr(self, "stdout", None), getattr(self, "stderr", None)):
            if f:
                f.close()
        shutil.rmtree(self.root, ignore_errors=True)
