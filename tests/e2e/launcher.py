"""Runs the built launcher as a player would, on the test run's X server.

Each LauncherRun has a temporary working directory, HOME and XDG_RUNTIME_DIR
of its own. The launcher's standard output and error go to files there; every
wait goes through wait_until and has a time limit after which the test fails
with a screenshot of the display, named after the failing case.

The expected files, options and log lines for the defaults live here too, so
that every test module states them the same way.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import Xlib.error
from Xlib import X, Xatom, display as xdisplay, protocol

LAUNCHER = os.environ.get("LAUNCHER", "")
SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def project_version(cmake_lists=os.path.join(SOURCE_DIR, "CMakeLists.txt")):
    """The version the project() line of CMakeLists.txt gives."""
    with open(cmake_lists) as f:
        return re.search(r"^project\(\S+ VERSION (\S+)", f.read(), re.M).group(1)


TITLE = f"Galvorance Game Launcher {project_version()}"
ARTIFACTS = os.environ.get("TEST_ARTIFACTS", os.path.join(tempfile.gettempdir(), "galvorance-artifacts"))

GAME = "./Galvorance.x86_64"


def preferences_file(device=0, resolution="1920x1080", fullscreen=1, quality=1):
    """preferences.ini as the launcher writes it; the arguments default to the defaults."""
    return (f"device={device}\nresolution={resolution}\n"
            f"fullscreen={fullscreen}\nquality={quality}\n").encode()


# What "Reset Settings" shows, and a missing file is created with.
DEFAULT_PREFERENCES = preferences_file()


def value_lines(device=0, resolution="1920x1080", fullscreen=1, quality=1):
    """The four lines the launcher logs with the values it has read."""
    return [f"Device     : {device}", f"Resolution : {resolution}",
            f"fullscreen : {fullscreen}", f"quality    : {quality}"]


def game_options(fullscreen=1, width=1920, height=1080, quality="Medium", monitor=1):
    """The options the game is started with, after the program; the defaults by default."""
    return ["-screen-fullscreen", str(fullscreen), "-screen-width", str(width),
            "-screen-height", str(height), "-screen-quality", quality, "-monitor", str(monitor)]


def command_line(program=GAME, options=None):
    """The log text that names the game's command line."""
    return "CMD: " + " ".join([program] + (game_options() if options is None else options))

# A stand-in for the game: records its arguments, one per line, and its
# working directory, then keeps running for a while as a game would.
STAND_IN_GAME = """#!/bin/sh
dir=$(dirname "$0")
{ for a in "$0" "$@"; do printf '%s\\n' "$a"; done; } > "$dir/game-args.txt.tmp"
pwd > "$dir/game-cwd.txt"
mv "$dir/game-args.txt.tmp" "$dir/game-args.txt"
sleep "${STAND_IN_SECONDS:-30}"
"""


# Run first by a stand-in that notes its own state: each open descriptor with
# what it is ("self" for the stand-in's own script) in game-fds.txt, and its
# blocked and ignored signals in game-signals.txt. The shell reads them itself,
# with builtins: a child reading the shell's /proc entry would race with the
# fork, around which dash blocks every signal.
RECORD_OWN_STATE = r"""fds=
for fd in /proc/self/fd/*; do
  # The listing's own descriptor, closed by now.
  [ -e "$fd" ] || continue
  if [ "$fd" -ef "$0" ]; then kind=self
  elif [ -S "$fd" ]; then kind=socket
  elif [ -p "$fd" ]; then kind=pipe
  elif [ -f "$fd" ]; then kind=file
  elif [ -d "$fd" ]; then kind=folder
  elif [ -c "$fd" ]; then kind=device
  else kind=other
  fi
  fds="$fds${fd##*/} $kind
"
done
printf %s "$fds" > "${0%/*}/game-fds.txt"
while read -r name mask; do
  case $name in SigBlk:|SigIgn:) echo "$name$mask" ;; esac
done < /proc/self/status > "${0%/*}/game-signals.txt"
"""


def foreign_descriptors(listing):
    """{descriptor: what it is} of those in a game-fds.txt above standard error that
    are not the stand-in's own: whatever the launcher let the game inherit."""
    kinds = dict(line.split(" ", 1) for line in listing.splitlines())
    return {int(fd): kind for fd, kind in kinds.items() if int(fd) > 2 and kind != "self"}


# How long a launcher can take from its lock to its event loop on a loaded
# machine: a later launcher in its folder must wait for such a holder.
LOADED_START_SECONDS = 3


def test_display():
    var = os.environ.get("TEST_DISPLAY_VAR", "XVFB_DISPLAY")
    value = os.environ.get(var)
    if not value:
        raise unittest.SkipTest(f"{var} is not set: run the suite through scripts/test")
    return value


def wait_until(condition, timeout=20, interval=0.05):
    """Calls condition until it returns a true value, and returns that value;
    None once timeout seconds have passed without one."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value or None
        time.sleep(interval)


def shown_windows(display, pid):
    """(id, title) of every mapped top-level window of the process, found by its
    _NET_WM_PID: children of the root, or one level down where a window manager
    has put them into frames. display is an Xlib Display or a display name.
    Windows that other programs destroy meanwhile are passed over."""
    if isinstance(display, str):
        d = xdisplay.Display(display)
        try:
            return shown_windows(d, pid)
        finally:
            d.close()
    d = display
    net_wm_pid = d.intern_atom("_NET_WM_PID")
    net_wm_name = d.intern_atom("_NET_WM_NAME")
    utf8 = d.intern_atom("UTF8_STRING")
    found = []

    def visit(window, in_frame):
        try:
            owner = window.get_full_property(net_wm_pid, Xatom.CARDINAL)
            if owner is None:
                # Perhaps a window manager's frame: its client is one level down.
                for child in [] if in_frame else window.query_tree().children:
                    visit(child, True)
            elif owner.value[0] == pid and window.get_attributes().map_state == X.IsViewable:
                name = window.get_full_property(net_wm_name, utf8)
                found.append((window.id, name.value.decode("utf-8", "replace") if name
                              else window.get_wm_name() or ""))
        except Xlib.error.XError:
            pass

    for window in d.screen().root.query_tree().children:
        visit(window, False)
    return found


def kill_group(pgid):
    """Kills what is left of a process group, such as the games a launcher started."""
    try:
        os.killpg(pgid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def stop_group(proc, timeout=10):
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
    modes are named after their size), and the one the launcher lists first: the
    preferred one ("+"), else the current one ("*")."""
    listing = subprocess.run(["xrandr", "--display", display or test_display()],
                             check=True, capture_output=True, text=True, timeout=20).stdout
    sizes, inside, preferred, current = [], False, None, None
    for line in listing.splitlines():
        if not line.startswith(" "):
            inside = line.startswith(output + " connected")
            continue
        if not inside:
            continue
        name, rates = line.split()[0], line.split()[1:]
        if name not in sizes:
            sizes.append(name)
        if any("+" in rate for rate in rates):
            preferred = preferred or name
        if any("*" in rate for rate in rates):
            current = name
    return sizes, preferred or current


def size_key(text):
    width, height = text.split("x")
    return int(width), int(height)


def resolution_entries(output, display=None, turned=False):
    """The resolution list the launcher shows for an output: its preferred size (else
    its current one) first, then the others from the largest down, by width, then
    height; on an output turned a quarter, as the player sees them."""
    def seen(size):
        return "x".join(reversed(size.split("x"))) if turned else size

    sizes, first = xrandr_sizes(output, display)
    rest = {seen(s) for s in sizes} - {seen(first)}
    return [seen(first)] + sorted(rest, key=size_key, reverse=True)


def monitor_areas(display=None):
    """(x, y, width, height) of each monitor in RandR's order, in device pixels."""
    listing = subprocess.run(["xrandr", "--display", display or test_display(), "--listmonitors"],
                             check=True, capture_output=True, text=True, timeout=20).stdout
    areas = []
    for line in listing.splitlines()[1:]:
        size, x, y = line.split()[2].split("+")  # 1920/508x1080/286+0+0
        width, height = (int(part.split("/")[0]) for part in size.split("x"))
        areas.append((int(x), int(y), width, height))
    return areas


def centred_within(box, area, tolerance=2):
    """Whether a box (x, y, width, height) lies within area and is centred on it."""
    (x, y, w, h), (ax, ay, aw, ah) = box, area
    return (ax <= x and x + w <= ax + aw and ay <= y and y + h <= ay + ah
            and abs(2 * x + w - (2 * ax + aw)) <= tolerance
            and abs(2 * y + h - (2 * ay + ah)) <= tolerance)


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


class Xvfb:
    """A one-monitor X server of a test's own, started with extra arguments."""

    def __init__(self, *args, size="1600x900"):
        self.args, self.size = args, size

    def start(self, timeout=20):
        read, write = os.pipe()
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", self.size + "x24",
                                      "-nolisten", "tcp", *self.args],
                                     pass_fds=(write,), stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        return self

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=20)
        self.log.close()


class WindowManager:
    """An X server of its own with openbox managing it."""

    def __init__(self, test):
        self.root = tempfile.mkdtemp(prefix="galvorance-wm.")
        test.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        server = Xvfb(size="1280x800").start()
        test.addCleanup(server.stop)
        self.display = server.display
        env = dict(os.environ, DISPLAY=self.display, HOME=self.root)
        self.wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        test.addCleanup(self.stop, self.wm)
        self.x = xdisplay.Display(self.display)
        test.addCleanup(self.x.close)
        if not wait_until(lambda: self.wm.poll() is not None
                          or self.root_property("_NET_SUPPORTING_WM_CHECK") is not None):
            test.fail("openbox did not start")
        if self.wm.poll() is not None:
            test.fail(f"openbox ended with status {self.wm.returncode}")

    @staticmethod
    def stop(proc):
        proc.kill()
        proc.wait()

    def root_property(self, name):
        value = self.x.screen().root.get_full_property(self.x.intern_atom(name), X.AnyPropertyType)
        return value.value if value else None

    def stacking(self):
        """Managed windows, bottom to top."""
        return list(self.root_property("_NET_CLIENT_LIST_STACKING") or [])

    def state(self, window):
        value = self.x.create_resource_object("window", window).get_full_property(
            self.x.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
        return [self.x.get_atom_name(a) for a in (value.value if value else [])]


class LauncherRun:
    """One run of the launcher in a fresh working directory."""

    def __init__(self, test, preferences=None, env=None, cwd=None, args=(), wrapper=(),
                 display=None, case=None, program=None, pass_fds=()):
        self.test = test
        # Names the screenshot of a failure: the test, and the subTest case it runs in.
        subtest = getattr(test, "_subtest", None)
        self.case = case or (subtest or test).id()
        # Another build of the launcher, for a test that builds its own.
        self.program = program or LAUNCHER
        # A test that brings its own display server names it here.
        self.display = display or test_display()
        self.root = tempfile.mkdtemp(prefix="galvorance-e2e.")
        self.cwd = cwd or os.path.join(self.root, "work")
        self.home = os.path.join(self.root, "home")
        # The session's runtime folder, where the launcher keeps its lock: per user, mode 0700.
        self.runtime = os.path.join(self.root, "run")
        os.makedirs(self.cwd, exist_ok=True)
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        if preferences is not None:
            self.write("preferences.ini", preferences)
        self.env = {k: v for k, v in os.environ.items() if "SNAP" not in k}
        self.env.update({"DISPLAY": self.display, "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                         "NO_AT_BRIDGE": "1"})
        self.env.update(env or {})
        self.args = list(args)
        # A command that runs the launcher in its place, e.g. in a private mount namespace;
        # it must end by exec'ing the launcher so that the process id stays the launcher's.
        self.wrapper = list(wrapper)
        # Descriptors the launcher inherits, as from a desktop that leaks them.
        self.pass_fds = tuple(pass_fds)
        self.proc = None
        self.window = None
        self._x = None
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
        self.proc = subprocess.Popen(self.wrapper + [self.program] + self.args, cwd=self.cwd, env=self.env,
                                     stdout=self.stdout, stderr=self.stderr,
                                     pass_fds=self.pass_fds, start_new_session=True)
        return self

    def x(self):
        """This run's own connection to its display."""
        if self._x is None:
            self._x = xdisplay.Display(self.display)
        return self._x

    def shown_windows(self):
        """(id, title) of the launcher's mapped top-level windows."""
        return shown_windows(self.x(), self.proc.pid)

    def other_windows(self):
        """{id: (x, y, width, height) in root coordinates} of the launcher's mapped
        top-level windows besides its window."""
        d = self.x()
        boxes = {}
        for window, _ in self.shown_windows():
            if window == self.window:
                continue
            try:
                w = d.create_resource_object("window", window)
                geometry = w.get_geometry()
                origin = w.translate_coords(d.screen().root, 0, 0)
            except Xlib.error.XError:
                continue  # gone meanwhile
            boxes[window] = (-origin.x, -origin.y, geometry.width, geometry.height)
        return boxes

    def wait_window(self, timeout=20, title=TITLE):
        """Waits until the launcher's window (or another of its windows with the
        given title) is mapped; returns its X id."""
        def shown():
            if self.proc.poll() is not None:
                self.fail(f"the launcher ended with status {self.proc.returncode} before showing {title!r}")
            return next((window for window, name in self.shown_windows() if name == title), None)

        window = wait_until(shown, timeout)
        if window is None:
            self.fail(f"the launcher's window {title!r} did not appear; "
                      f"windows of the process: {self.shown_windows()}")
        self.window = window
        return window

    def wait_for_file(self, path, what, timeout=20):
        """Waits until path exists (something the launcher or the game writes);
        fails the test, saying what did not happen, when it does not."""
        if not wait_until(lambda: os.path.exists(path), timeout):
            self.test.fail(f"{what} did not happen\nstdout:\n{self._tail('stdout.txt')}"
                           f"\nstderr:\n{self._tail('stderr.txt')}")

    def wait_for(self, condition, what, timeout=20):
        """Waits until condition() holds; fails the test with a screenshot, saying
        what did not happen, when it does not."""
        if not wait_until(condition, timeout):
            self.fail(f"{what} did not happen")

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
        # --sync returns once the X server reports the input focus on the window.
        self.xdotool("windowfocus", "--sync", self.window)
        self.sync()
        self.focused = "Monitor"

    def key(self, *keys):
        """Types the keys into the focused window and waits until the launcher has handled them."""
        self.xdotool("key", "--delay", "60", *keys)
        self.sync()

    _pings = 0

    def sync(self, timeout=20):
        """Waits until the launcher has handled every event the display has sent its
        window so far. The toolkit answers a _NET_WM_PING only once it reaches it in
        its event queue, after the keys and focus changes before it. Returns as soon
        as the window is gone: nothing is left that could handle an event."""
        d = xdisplay.Display(self.display)
        try:
            root = d.screen().root
            window = d.create_resource_object("window", self.window)
            protocols = d.intern_atom("WM_PROTOCOLS")
            ping = d.intern_atom("_NET_WM_PING")
            LauncherRun._pings += 1
            token = LauncherRun._pings
            gone = Xlib.error.CatchError(Xlib.error.BadWindow)
            # The answer goes to the root window; the end of the window comes as DestroyNotify.
            root.change_attributes(event_mask=X.SubstructureNotifyMask)
            window.change_attributes(event_mask=X.StructureNotifyMask, onerror=gone)
            event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                 data=(32, [ping, token, self.window, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask, onerror=gone)
            d.sync()
            if gone.get_error():
                return

            def answered():
                while d.pending_events():
                    e = d.next_event()
                    if e.type == X.DestroyNotify and e.window.id == self.window:
                        return True
                    if e.type == X.ClientMessage and e.client_type == protocols \
                            and list(e.data[1][:3]) == [ping, token, self.window]:
                        return True
                return False

            if not wait_until(answered, timeout, interval=0.005):
                self.fail("the launcher did not handle its events")
        finally:
            d.close()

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
        return sorted(title for _, title in self.shown_windows())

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

            def answer():
                while d.pending_events():
                    event = d.next_event()
                    if event.type == X.SelectionNotify:
                        return [event]
                return None

            answered = wait_until(answer, timeout)
            if answered is None:
                self.fail(f"the owner of {name} did not answer")
            if answered[0].property == X.NONE:
                return None
            value = requestor.get_full_property(target, X.AnyPropertyType)
            return value.value.decode() if value else ""
        finally:
            d.close()

    _screenshots = set()
    _screenshots_lock = threading.Lock()

    def screenshot(self, name):
        """Saves the whole display as ARTIFACTS/<name>.png, with a number added when
        this test run has already used the name; returns the path."""
        os.makedirs(ARTIFACTS, exist_ok=True)
        base = re.sub(r"[^A-Za-z0-9._=-]+", "-", name).strip("-")[:180]
        with LauncherRun._screenshots_lock:
            stem, n = base, 1
            while stem in LauncherRun._screenshots:
                n += 1
                stem = f"{base}-{n}"
            LauncherRun._screenshots.add(stem)
        path = os.path.join(ARTIFACTS, stem + ".png")
        subprocess.run(["/usr/bin/import", "-window", "root", "-depth", "8", path],
                       env=self.env, capture_output=True, timeout=20)
        return path

    def fail(self, message):
        shot = self.screenshot(self.case)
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
        if self._x is not None:
            self._x.close()
            self._x = None
        for f in (getattr(self, "stdout", None), getattr(self, "stderr", None)):
            if f:
                f.close()
        shutil.rmtree(self.root, ignore_errors=True)
