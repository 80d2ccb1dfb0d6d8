import os
import signal
import unittest

from Xlib import X, Xatom, display as xdisplay

from launcher import (GAME, LauncherRun, WindowManager, game_options, shown_windows,
                      write_stand_in_game)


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


def started_in(test, run):
    """A launcher in the folder of run, as the same user (the same HOME)."""
    return LauncherRun(test, cwd=run.cwd, env={"HOME": run.home}, display=run.display)


class OnePerFolder(unittest.TestCase):
    def first_launcher(self, display=None):
        run = LauncherRun(self, display=display)
        write_stand_in_game(run.cwd)
        run.start()
        run.wait_window()
        run.wait_for_file(run.path("preferences.ini"), "the first start's preferences.ini")
        return run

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
        self.assertIn("it has been brought to the front", " ".join(second.log_texts()))
        after = os.stat(first.path("preferences.ini"))
        self.assertEqual((after.st_ino, after.st_mtime_ns, after.st_size),
                         (preferences.st_ino, preferences.st_mtime_ns, preferences.st_size))
        # The lock lives with the user, not in the game folder, which may be read-only.
        self.assertEqual(sorted(os.listdir(first.cwd)), ["Galvorance.x86_64", "preferences.ini"])

        # Another folder has a launcher of its own.
        other = LauncherRun(self, env={"HOME": first.home})
        other.start()
        other.wait_window()
        self.assertEqual(len(first.shown_windows()), 1)
        self.assertEqual(len(other.shown_windows()), 1)

        # The one window starts the one game.
        first.press("Start Game")
        first.wait_for_file(first.path("game-args.txt"), "the game's start")
        self.assertEqual(first.wait_exit(), 0)
        with open(first.path("game-args.txt")) as f:
            self.assertEqual(f.read().splitlines(), [GAME] + game_options())
        self.assertIsNone(other.proc.poll())

        # The folder is free again once its launcher has ended.
        again = started_in(self, first)
        again.start()
        again.wait_window()

    def test_a_launcher_that_crashed_does_not_block_the_next(self):
        # Its lock is left behind, naming a process that is gone, or one whose
        # id some other program has been given since.
        for reused in (False, True):
            with self.subTest(pid_reused=reused):
                first = self.first_launcher()
                os.killpg(first.proc.pid, signal.SIGKILL)
                first.proc.wait()
                left = [n for n in os.listdir(first.home) if n.startswith(".galvorance-launcher-")]
                lock = [n for n in left if not n.endswith(".socket")]
                self.assertEqual(len(lock), 1, left)
                if reused:
                    with open(os.path.join(first.home, lock[0]), "w") as f:
                        f.write(f"{os.getpid()}\0")

                second = started_in(self, first)
                second.start()
                second.wait_window()
                self.assertEqual(len(second.shown_windows()), 1)
                if not reused:
                    # It holds the folder now.
                    third = started_in(self, first)
                    third.start()
                    self.assertEqual(third.wait_exit(), 0)
                    self.assertEqual(len(second.shown_windows()), 1)
                second.kill()

    def test_the_snap_folder_is_the_one_held(self):
        # Inside a snap the folder is SNAP_USER_DATA, wherever the launcher was started.
        first = self.first_launcher()
        snap = {"SNAP_USER_DATA": first.cwd}
        elsewhere = LauncherRun(self, env=dict(snap, HOME=first.home))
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
