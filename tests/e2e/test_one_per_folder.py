import os
import signal
import time
import unittest

from Xlib import X, Xatom, display as xdisplay

from launcher import (GAME, LOADED_START_SECONDS, RECORD_OWN_STATE, LauncherRun, WindowManager,
                      foreign_descriptors, game_options, value_lines, write_stand_in_game)


class Cover:
    """A window of the test's own over the launcher's, as another program's would be."""

    def __init__(self, test, display, above=False):
        self.x = xdisplay.Display(display)
        test.addCleanup(self.x.close)
        screen = self.x.screen()
        self.window = screen.root.create_window(0, 0, screen.width_in_pixels,
                                                screen.height_in_pixels, 0, X.CopyFromParent,
                                                background_pixel=screen.black_pixel)
        self.window.set_wm_name("Cover")
        self.window.change_property(self.x.intern_atom("_NET_WM_PID"), Xatom.CARDINAL, 32,
                                    [os.getpid()])
        if above:
            # The launcher stays on top; under a window manager only a window that
            # does the same can cover it.
            self.window.change_property(self.x.intern_atom("_NET_WM_STATE"), Xatom.ATOM, 32,
                                        [self.x.intern_atom("_NET_WM_STATE_ABOVE")])
        self.window.map()
        self.x.sync()


def stacked_above(display, upper, lower):
    """Whether upper is above lower among the root's children (or their frames)."""
    d = xdisplay.Display(display)
    try:
        order = []
        for child in d.screen().root.query_tree().children:
            order.append([child.id] + [c.id for c in child.query_tree().children])
        top = [i for i, ids in enumerate(order) if upper in ids]
        bottom = [i for i, ids in enumerate(order) if lower in ids]
        return bool(top and bottom) and top[0] > bottom[0]
    finally:
        d.close()


class MapWatch:
    """Collects the windows mapped on a display from now on."""

    def __init__(self, test, display):
        self.x = xdisplay.Display(display)
        test.addCleanup(self.x.close)
        self.x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()

    def mapped(self):
        self.x.sync()
        windows = []
        while self.x.pending_events():
            event = self.x.next_event()
            if event.type == X.MapNotify:
                windows.append(event.window.id)
        return windows


def started_in(test, run, **kwargs):
    """A launcher in the folder of run, as the same user in the same session."""
    other = LauncherRun(test, cwd=run.cwd, env=same_user(run), display=run.display, **kwargs)
    other.home, other.runtime = run.home, run.runtime
    return other


def same_user(run):
    return {"HOME": run.home, "XDG_RUNTIME_DIR": run.runtime}


def landed_lock_name(directory):
    """The name under HOME of the lock file that an earlier build kept: FNV-1a of the
    folder's path."""
    value = 14695981039346656037
    for byte in directory.encode():
        value = ((value ^ byte) * 1099511628211) % 2**64
    return f".galvorance-launcher-{value:016x}"


def runtime_files(run, suffix):
    return [os.path.join(run.runtime, n) for n in os.listdir(run.runtime) if n.endswith(suffix)]


def connections_to(path):
    """How many connections the kernel holds to the socket at path, accepted or
    queued (the listening socket itself is not counted)."""
    with open("/proc/net/unix") as f:
        rows = [line.split() for line in f.readlines()[1:]]
    # Num RefCount Protocol Flags Type St Inode Path; the listening one has the
    # flag __SO_ACCEPTCON, a queued or accepted connection the path beside it.
    return sum(1 for row in rows if len(row) == 8 and row[7] == path and row[3] != "00010000")


def ended(run):
    run.proc.kill()
    run.proc.wait()


class Stopped:
    """A launcher stopped where it is, as one whose event loop has not started yet;
    it goes on at the end of the test if it has not before."""

    def __init__(self, test, run):
        self.run = run
        os.kill(run.proc.pid, signal.SIGSTOP)
        test.addCleanup(self.resume)

    def resume(self):
        if self.run.proc.poll() is None:
            os.kill(self.run.proc.pid, signal.SIGCONT)


class Gate:
    """Holds launchers back until all of them are about to start, then lets them go
    at the same instant: each is a shell that reports in, waits for the gate's pipe
    to close, then becomes the launcher."""

    def __init__(self, test):
        self.ready_read, self.ready_write = os.pipe()
        self.gate_read, self.gate_write = os.pipe()
        test.addCleanup(self.close)

    def runs(self, test, first, count):
        """count launchers in the folder of first (a LauncherRun not yet started), it among them."""
        ready, gate = self.ready_write, self.gate_read
        wrapper = ["/bin/bash", "-c", f'echo >&{ready}; exec {ready}>&-; read -r -u {gate} _; '
                   f'exec {gate}<&-; exec "$0" "$@"']
        first.wrapper, first.pass_fds = wrapper, (ready, gate)
        return [first] + [started_in(test, first, wrapper=wrapper, pass_fds=(ready, gate))
                          for _ in range(count - 1)]

    def open(self, count):
        self._close("ready_write")
        for _ in range(count):
            if not os.read(self.ready_read, 1):
                raise AssertionError("a launcher's shell ended before the gate opened")
        self._close("gate_write")

    def _close(self, name):
        fd = getattr(self, name)
        if fd >= 0:
            os.close(fd)
            setattr(self, name, -1)

    def close(self):
        for name in ("ready_read", "ready_write", "gate_read", "gate_write"):
            self._close(name)


def start_together(test, first, count=2):
    """Starts count launchers in the folder of first at the same instant; returns
    them once each has either shown its window or ended, or two show one."""
    gate = Gate(test)
    runs = gate.runs(test, first, count)
    for run in runs:
        run.start()
    gate.open(count)
    gate.close()

    def settled():
        shown = [run for run in runs if run.proc.poll() is None and run.shown_windows()]
        ended = [run for run in runs if run.proc.poll() is not None]
        return len(shown) > 1 or len(shown) + len(ended) == count

    first.wait_for(settled, "each launcher showing its window or ending")
    return runs


class OnePerFolder(unittest.TestCase):
    def first_launcher(self, display=None, env=None):
        run = LauncherRun(self, display=display, env=env)
        # The game notes what it inherits.
        write_stand_in_game(run.cwd, prelude=RECORD_OWN_STATE)
        run.start()
        run.wait_window()
        run.wait_for_file(run.path("preferences.ini"), "the first start's preferences.ini")
        return run

    def assertOneWindow(self, runs):
        """Exactly one of the launchers shows a window; each other one has ended with
        status 0, saying that it brought that one forward. Returns the one."""
        shown = [run for run in runs if run.proc.poll() is None]
        self.assertEqual(len(shown), 1, [run.shown_windows() for run in shown])
        self.assertEqual(len(shown[0].shown_windows()), 1)
        for run in runs:
            if run is not shown[0]:
                self.assertEqual(run.wait_exit(), 0)
                self.assertIn("it has been brought to the front", " ".join(run.log_texts()))
        return shown[0]

    def test_a_second_start_in_the_folder_brings_the_first_forward(self):
        first = self.first_launcher()
        cover = Cover(self, first.display)
        first.wait_for(lambda: stacked_above(first.display, cover.window.id, first.window),
                       "the cover over the launcher")
        preferences = os.stat(first.path("preferences.ini"))
        watch = MapWatch(self, first.display)

        second = started_in(self, first)
        second.start()
        self.assertEqual(second.wait_exit(), 0)
        first.wait_for(lambda: stacked_above(first.display, first.window, cover.window.id),
                       "the first launcher above the cover")
        self.assertEqual(watch.mapped(), [], "the second start showed a window")
        # Its one line reaches its output, though it ends without the toolkit's clean-up.
        self.assertEqual(second.log_texts(), [f"The launcher already runs in {first.cwd}; "
                                              "it has been brought to the front."])
        self.assertEqual(second.errors(), "")
        after = os.stat(first.path("preferences.ini"))
        self.assertEqual((after.st_ino, after.st_mtime_ns, after.st_size),
                         (preferences.st_ino, preferences.st_mtime_ns, preferences.st_size))
        # The lock lives with the user's session, not in the game folder, which may be read-only.
        self.assertEqual(sorted(os.listdir(first.cwd)), ["Galvorance.x86_64", "preferences.ini"])

        # Another folder has a launcher of its own.
        other = LauncherRun(self, env=same_user(first))
        other.start()
        other.wait_window()
        self.assertEqual(len(first.shown_windows()), 1)
        self.assertEqual(len(other.shown_windows()), 1)

        # The one window starts the one game, which gets none of the sockets
        # (the one listened on, the one a request came on).
        first.press("Start Game")
        first.wait_for_file(first.path("game-args.txt"), "the game's start")
        self.assertEqual(first.wait_exit(), 0)
        with open(first.path("game-args.txt")) as f:
            self.assertEqual(f.read().splitlines(), [GAME] + game_options())
        self.assertEqual(foreign_descriptors(first.read("game-fds.txt").decode()), {})
        self.assertIsNone(other.proc.poll())

        # The folder is free again once its launcher has ended.
        again = started_in(self, first)
        again.start()
        again.wait_window()

    def test_launchers_started_at_the_same_instant_show_one_window(self):
        for n in range(20):
            with self.subTest(round=n):
                runs = start_together(self, LauncherRun(self))
                self.assertOneWindow(runs).kill()

    def test_a_launcher_killed_or_terminated_leaves_nothing_that_counts(self):
        # Either way its lock goes with it and its socket stays behind; then two
        # launchers start at the same instant.
        for signal_number in (signal.SIGKILL, signal.SIGTERM):
            with self.subTest(signal=signal_number.name):
                first = self.first_launcher()
                os.kill(first.proc.pid, signal_number)
                first.proc.wait()

                shown = self.assertOneWindow(start_together(self, started_in(self, first)))
                # It holds the folder now.
                third = started_in(self, first)
                third.start()
                self.assertEqual(third.wait_exit(), 0)
                self.assertEqual(len(shown.shown_windows()), 1)
                shown.kill()

    def test_the_home_folder_has_no_say(self):
        # A home path too long for a socket's address, and a lock file of an earlier
        # build there that names a live process (this test's): the first launcher
        # holds the folder all the same.
        def long_home(run):
            home = os.path.join(run.root, "h" * (99 - len(run.root)))
            os.makedirs(home)
            self.assertEqual(len(home.encode()), 100)
            return home

        def landed_lock(run):
            lock = os.path.join(run.home, landed_lock_name(run.cwd))
            with open(os.open(lock, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
                f.write(f"{os.getpid()}\0")
            return run.home

        for name, prepare in [("a 100-byte home path", long_home),
                              ("a lock naming a live process", landed_lock)]:
            with self.subTest(home=name):
                first = LauncherRun(self)
                first.env["HOME"] = first.home = prepare(first)
                first.start()
                first.wait_window()
                second = started_in(self, first)
                second.start()
                self.assertEqual(second.wait_exit(), 0)
                self.assertOneWindow([first, second])

    def test_a_lock_that_cannot_be_had_is_one_line_and_the_launcher_runs(self):
        first = self.first_launcher()
        locks, sockets = runtime_files(first, ".lock"), runtime_files(first, ".socket")
        self.assertEqual((len(locks), len(sockets)), (1, 1), os.listdir(first.runtime))
        os.remove(locks[0])
        os.mkdir(locks[0])

        second = started_in(self, first)
        second.start()
        second.wait_window()
        self.assertEqual(len(first.shown_windows()), 1)
        second.close_box()
        self.assertEqual(second.wait_exit(), 0)
        self.assertEqual(second.log_texts(),
                         [f"The launcher cannot lock {locks[0]} (Is a directory); it runs on its own."]
                         + value_lines())
        # The first launcher's socket is its own still.
        self.assertEqual(runtime_files(first, ".socket"), sockets)

    def test_a_holder_that_does_not_serve_its_requests_yet(self):
        # The holder, covered by another window, is stopped as one still starting
        # would be: the later launcher's request waits in the socket's queue.
        def slow_start(later):
            time.sleep(LOADED_START_SECONDS)

        def hangs(later):
            # Given up on once the wait's bound has passed, the later launcher
            # shows a window of its own.
            later.wait_window(timeout=30)

        # (case, what happens meanwhile, whether the holder then comes forward)
        cases = [("a start as slow as on a loaded machine", slow_start, True),
                 ("the later launcher ended while it waited", ended, False),
                 ("a holder that hangs", hangs, False)]
        for name, meanwhile, comes_forward in cases:
            with self.subTest(name):
                first = self.first_launcher()
                cover = Cover(self, first.display)
                first.wait_for(lambda: stacked_above(first.display, cover.window.id, first.window),
                               "the cover over the launcher")
                [socket] = runtime_files(first, ".socket")
                holder = Stopped(self, first)
                watch = MapWatch(self, first.display)
                later = started_in(self, first)
                later.start()
                first.wait_for(lambda: connections_to(socket) == 1, "the later launcher's request")
                meanwhile(later)
                holder.resume()
                if comes_forward:
                    self.assertEqual(later.wait_exit(), 0)
                    self.assertEqual(watch.mapped(), [], "the later launcher showed a window")
                    first.wait_for(lambda: stacked_above(first.display, first.window,
                                                         cover.window.id),
                                   "the holder above the cover")
                else:
                    # Nobody waits for its answer: it stays where it is, behind
                    # the later launcher's window if there is one.
                    first.wait_for(lambda: any("stopped waiting" in t for t in first.log_texts()),
                                   "the holder's line on the request nobody waits for")
                    self.assertTrue(stacked_above(first.display, cover.window.id, first.window))
                    if later.proc.poll() is None:
                        self.assertIn(f"The launcher that holds {first.cwd} does not answer; "
                                      "this one runs on its own.", later.log_texts())
                        self.assertEqual(len(later.shown_windows()), 1)
                        later.kill()
                self.assertEqual(len(first.shown_windows()), 1)
                first.kill()

    def test_the_runtime_folder_is_one_however_it_is_spelt(self):
        # 63 bytes: the longest whose socket's address fits; with a "/" more, a
        # launcher that took the name as it is would keep its lock elsewhere.
        first = LauncherRun(self)
        runtime = os.path.join(first.root, "r" * (62 - len(first.root)))
        os.mkdir(runtime, 0o700)
        self.assertEqual(len(runtime.encode()), 63)
        first.env["XDG_RUNTIME_DIR"] = first.runtime = runtime
        first.start()
        first.wait_window()
        for spelling in [runtime + "/", runtime + "//"]:
            with self.subTest(XDG_RUNTIME_DIR=spelling):
                second = started_in(self, first)
                second.env["XDG_RUNTIME_DIR"] = spelling
                second.start()
                self.assertEqual(second.wait_exit(), 0)
                self.assertEqual(len(first.shown_windows()), 1)

    def test_the_snap_folder_is_the_one_held(self):
        # Inside a snap the folder is SNAP_USER_DATA, wherever the launcher was started.
        first = self.first_launcher()
        snap = {"SNAP_USER_DATA": first.cwd}
        elsewhere = LauncherRun(self, env=dict(snap, **same_user(first)))
        elsewhere.start()
        self.assertEqual(elsewhere.wait_exit(), 0)
        self.assertEqual(len(first.shown_windows()), 1)


class OnePerFolderUnderAWindowManager(unittest.TestCase):
    def test_the_first_launcher_comes_to_the_front(self):
        wm = WindowManager(self)
        first = LauncherRun(self, display=wm.display)
        first.start()
        launcher = first.wait_window()
        first.wait_for(lambda: launcher in wm.stacking(), "openbox managing the launcher")
        cover = Cover(self, wm.display, above=True)
        first.wait_for(lambda: wm.stacking()[-1:] == [cover.window.id], "the cover on top")

        second = started_in(self, first)
        second.start()
        self.assertEqual(second.wait_exit(), 0)
        first.wait_for(lambda: wm.stacking()[-1:] == [launcher], "the launcher on top")
        first.wait_for(lambda: list(wm.root_property("_NET_ACTIVE_WINDOW") or []) == [launcher],
                       "the launcher active")
        self.assertEqual(len(first.shown_windows()), 1)


if __name__ == "__main__":
    unittest.main()
