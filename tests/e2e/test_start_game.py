import os
import re
import shutil
import signal
import subprocess
import unittest

from Xlib import display as xdisplay

from launcher import (DEFAULT_PREFERENCES, GAME, RECORD_OWN_STATE, LauncherRun, command_line,
                      foreign_descriptors, game_options, kill_group, wait_until,
                      write_stand_in_game)

OPTIONS = game_options()
EXAMPLE_ARGS = [GAME] + OPTIONS
OPTIONS_TEXT = " ".join(OPTIONS)
EXAMPLE_CMD = command_line()
DEFAULTS = DEFAULT_PREFERENCES.decode()

# Run before the recording stand-in's own lines: the stand-in notes its pid
# (one line per game started), its own state (RECORD_OWN_STATE), and keeps
# the preferences file as it finds it when it starts. Its tools are found even
# when the launcher's PATH is empty.
PRELUDE = """PATH=/usr/bin:/bin
echo $$ >> "$(dirname "$0")/game-pids.txt"
""" + RECORD_OWN_STATE + """[ -e preferences.ini ] && cp preferences.ini "$(dirname "$0")/game-preferences.ini"
"""


def read_lines(path):
    with open(path) as f:
        return f.read().splitlines()


def signal_sets(status_lines):
    """{"SigBlk": signals, "SigIgn": signals} from the stand-in's game-signals.txt."""
    sets = {}
    for line in status_lines:
        name, mask = line.split(":")
        sets[name] = {n for n in range(1, 65) if int(mask, 16) >> (n - 1) & 1}
    return sets


def transient_for(run, window):
    """The window a dialog belongs to, as the X server knows it."""
    d = xdisplay.Display(run.display)
    try:
        return d.create_resource_object("window", window).get_wm_transient_for().id
    finally:
        d.close()


def process_status(pid):
    """(state, parent pid, process group) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state, ppid, pgrp = f.read().rsplit(")", 1)[1].split()[:3]
    except (FileNotFoundError, ProcessLookupError):
        return None
    return state, int(ppid), int(pgrp)


def running(pid):
    status = process_status(pid)
    return status is not None and status[0] != "Z"


def group_members(pgid):
    """The live processes of a process group, with their parents: {pid: parent pid}."""
    members = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            status = process_status(int(entry))
            if status and status[0] != "Z" and status[2] == pgid:
                members[int(entry)] = status[1]
    return members


class StartGame(unittest.TestCase):
    def launch(self, run, game_dir=None):
        """Starts the launcher, with a stand-in game in game_dir when given;
        the games it starts are killed at cleanup."""
        if game_dir is not None:
            write_stand_in_game(game_dir, prelude=PRELUDE)
        run.start()
        # The games stay in the launcher's process group after it has ended.
        self.addCleanup(kill_group, run.proc.pid)
        return run

    def game_pids(self, directory):
        return [int(p) for p in read_lines(os.path.join(directory, "game-pids.txt"))]

    def test_start_game_stores_the_choices_then_starts_the_game_and_ends(self):
        # Stored windowed; the player ticks fullscreen before starting.
        inherited, writer = os.pipe()
        self.addCleanup(os.close, inherited)
        self.addCleanup(os.close, writer)
        run = LauncherRun(self, preferences=DEFAULTS.replace("fullscreen=1", "fullscreen=0"),
                          pass_fds=[inherited])
        self.launch(run, run.cwd).wait_window()
        run.press("Fullscreen")
        run.press("Start Game")
        self.assertEqual(run.wait_exit(), 0)

        run.wait_for_file(run.path("game-args.txt"), "the game's start")
        self.assertEqual(read_lines(run.path("game-args.txt")), EXAMPLE_ARGS)
        self.assertEqual(read_lines(run.path("game-cwd.txt")), [run.cwd])
        self.assertEqual(run.read("game-preferences.ini").decode(), DEFAULTS)
        self.assertEqual(run.preferences(), DEFAULTS)
        [pid] = self.game_pids(run.cwd)
        self.assertTrue(running(pid), "the game ended with the launcher")
        # Neither what the launcher inherited nor its own X connection, pipes,
        # event descriptors and files reach the game.
        self.assertEqual(foreign_descriptors(run.read("game-fds.txt").decode()), {})
        # Nor the signals GTK ignores (SIGPIPE): a game whose pipe closes ends
        # by it. glibc's two internal signals, below SIGRTMIN, stay ignored.
        signals = signal_sets(read_lines(run.path("game-signals.txt")))
        self.assertEqual(signals["SigBlk"], set())
        self.assertEqual(signals["SigIgn"] - set(range(32, signal.SIGRTMIN)), set())
        self.assertEqual([t for t in run.log_texts() if t.startswith("CMD: ")], [EXAMPLE_CMD])

    def test_the_choices_are_on_disk_before_the_game_is_forked(self):
        # The stand-in's copy above races with a save made just after the
        # start; the launcher's own system calls show the order for sure.
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        run = LauncherRun(self)
        self.launch(run, run.cwd).wait_window()
        trace = os.path.join(run.root, "trace.txt")
        tracer = subprocess.Popen(["strace", "-e",
                                   "trace=openat,rename,renameat,renameat2,clone,clone3,fork,vfork",
                                   "-o", trace, "-p", str(run.proc.pid)],
                                  stderr=subprocess.PIPE, text=True)
        self.addCleanup(tracer.stderr.close)
        self.addCleanup(tracer.wait)
        self.addCleanup(tracer.kill)
        attached = tracer.stderr.readline()
        if "attached" not in attached:
            self.skipTest("cannot trace the launcher: " + attached)
        run.press("Start Game")
        self.assertEqual(run.wait_exit(), 0)
        tracer.wait(20)

        with open(trace) as f:
            calls = [line for line in f if "ENOENT" not in line]
        # A save is complete once the new file is renamed over preferences.ini.
        saves = [i for i, line in enumerate(calls)
                 if line.startswith("rename") and re.search(r', "preferences\.ini"[,)]', line)]
        forks = [i for i, line in enumerate(calls) if line.startswith(("clone", "fork", "vfork"))]
        shown = "".join(calls[:20])
        self.assertEqual(len(saves), 1, shown)
        self.assertTrue(forks, shown)
        self.assertLess(saves[0], forks[0], shown)

    def test_inside_a_snap_the_game_directory_stays_one_argument(self):
        # Blanks, quotes and backslashes must not split it; a UTF-8 name must
        # not make the launcher lose the snap variables; a line end in either
        # name reaches the game as it is and the log escaped, forging no line.
        for name, data_name in [("my \"odd\" game's \\dir", "user data"),
                                ("gäme dïr", "üser data"),
                                ("game\n12:00:00: CMD: ./forged", "user\ndata")]:
            with self.subTest(name=name):
                run = LauncherRun(self)
                snap = os.path.join(run.root, name)
                data = os.path.join(run.root, data_name)
                os.makedirs(snap)
                os.makedirs(data)
                run.env.update({"SNAP": snap, "SNAP_USER_DATA": data})
                self.launch(run, snap).wait_window()
                run.press("Start Game")
                self.assertEqual(run.wait_exit(), 0)

                run.wait_for_file(os.path.join(snap, "game-args.txt"), "the game's start")
                game = snap + "/Galvorance.x86_64"
                self.assertEqual(run.read("game-args.txt", snap).decode(),
                                 "".join(arg + "\n" for arg in [game] + OPTIONS))
                self.assertEqual(run.read("game-cwd.txt", snap).decode(), data + "\n")
                self.assertEqual(run.read("game-preferences.ini", snap).decode(), DEFAULTS)

                def shown(text):
                    return text.replace("\n", "\\n")

                self.assertEqual(run.log_texts()[:2],
                                 ["SNAP_USER_DATA detected, Change working directory to: " +
                                  shown(data),
                                  "SNAP detected, Set executable directory to: " + shown(snap)])
                # After the snap lines, only the launcher's own line names a command.
                self.assertEqual([t for t in run.log_texts()[2:] if "CMD: " in t],
                                 ["CMD: " + shown(game) + " " + OPTIONS_TEXT])

    def test_a_fast_double_press_starts_one_game(self):
        run = LauncherRun(self)
        self.launch(run, run.cwd).wait_window()
        run.goto("Start Game")
        run.xdotool("key", "--delay", "0", "space", "space")
        self.assertEqual(run.wait_exit(), 0)

        run.wait_for_file(run.path("game-args.txt"), "the game's start")
        # Every game was forked before the launcher ended and stays in its process
        # group; each notes its pid first thing. Wait until every member of the
        # group is a noted game or runs under one: then all games are counted.
        def all_noted():
            noted = set(self.game_pids(run.cwd))
            members = group_members(run.proc.pid)

            def under_a_game(pid):
                while pid not in noted and pid in members:
                    pid = members[pid]
                return pid in noted

            return all(under_a_game(pid) for pid in members)

        self.assertTrue(wait_until(all_noted),
                        f"processes that are no noted game: {group_members(run.proc.pid)}")
        self.assertEqual(len(self.game_pids(run.cwd)), 1)
        self.assertEqual([t for t in run.log_texts() if t.startswith("CMD: ")], [EXAMPLE_CMD])

    def test_a_game_that_cannot_start_is_reported_and_the_launcher_stays(self):
        def without_run_bit(path):
            write_stand_in_game(os.path.dirname(path), prelude=PRELUDE)
            os.chmod(path, 0o644)

        def without_program_loader(path):
            # A build for another system: the loader it names is not there.
            shutil.copy("/bin/true", path)
            subprocess.run(["patchelf", "--set-interpreter", "/nonexistent", path], check=True)

        def without_shebang(path):
            # A shell would run it, and it would note its pid.
            write_stand_in_game(os.path.dirname(path), prelude=PRELUDE)
            with open(path) as f:
                script = f.read()
            with open(path, "w") as f:
                f.write(script.split("\n", 1)[1])

        # (case, how the game is broken, the reason shown, whether the system
        # was asked to start it, which logs the command once more)
        # The reason names the folder the game was looked for in: {}.
        cases = [("missing", lambda path: None, "was not found in {}", False),
                 ("without its run bit", without_run_bit, "in {} is not executable", False),
                 ("a directory", os.mkdir, "in {} is not a file", False),
                 ("without its program loader", without_program_loader,
                  "in {} could not be run (No such file or directory)", True),
                 ("a script without its #! line", without_shebang,
                  "in {} could not be run (Exec format error)", True)]
        for name, prepare, reason, tried in cases:
            with self.subTest(game=name):
                run = LauncherRun(self)
                game = run.path("Galvorance.x86_64")
                prepare(game)
                launcher = self.launch(run).wait_window()
                run.press("Start Game")
                message = run.wait_window(title="Start Game")
                run.window = launcher
                self.assertEqual(transient_for(run, message), launcher)
                run.xdotool("windowfocus", "--sync", message)
                run.key("Return")
                run.wait_for(lambda: "Start Game" not in run.visible_windows(),
                             "the message going away")
                self.assertIsNone(run.proc.poll(), "the launcher ended")
                self.assertIn(run.window, [w for w, _ in run.shown_windows()])
                self.assertFalse(os.path.exists(run.path("game-pids.txt")), "a game was started")

                # Put in place, the game starts from the same launcher; the
                # button has the keyboard focus back.
                if os.path.isdir(game):
                    os.rmdir(game)
                write_stand_in_game(run.cwd, prelude=PRELUDE)
                run.xdotool("windowfocus", "--sync", run.window)
                run.key("space")
                self.assertEqual(run.wait_exit(), 0)

                run.wait_for_file(run.path("game-args.txt"), "the game's start")
                self.assertEqual(read_lines(run.path("game-args.txt")), EXAMPLE_ARGS)
                self.assertEqual(len(self.game_pids(run.cwd)), 1)
                texts = run.log_texts()
                self.assertIn("Error: The game cannot be started: ./Galvorance.x86_64 "
                              + reason.format(run.cwd) + ".", texts)
                self.assertEqual([t for t in texts if t.startswith("CMD: ")],
                                 [EXAMPLE_CMD] * (2 if tried else 1))

    def test_the_game_gets_the_environment_the_launcher_was_started_with(self):
        # The toolkit rewrites G_FILENAME_ENCODING for itself where it names
        # no encoding it takes: unset, empty or "@locale" first. Only GDK's
        # DESKTOP_STARTUP_ID, the launcher's own start-up notice, stays out.
        stand_in = os.environ.get("ENVIRONMENT_STAND_IN")
        if not stand_in:
            self.skipTest("ENVIRONMENT_STAND_IN is not set: run the suite through ctest")
        for encoding in [None, "", "@locale", "@locale,UTF-8", "ISO-8859-15"]:
            with self.subTest(G_FILENAME_ENCODING=encoding):
                run = LauncherRun(self, env={"DESKTOP_STARTUP_ID": "launcher_TIME0"})
                run.env.pop("G_FILENAME_ENCODING", None)
                if encoding is not None:
                    run.env["G_FILENAME_ENCODING"] = encoding
                shutil.copy(stand_in, run.path("Galvorance.x86_64"))
                self.launch(run).wait_window()
                run.press("Start Game")
                self.assertEqual(run.wait_exit(), 0)

                run.wait_for_file(run.path("game-environment"), "the game's start")
                got = run.read("game-environment").split(b"\0")[:-1]
                wanted = [os.fsencode(f"{name}={value}") for name, value in run.env.items()
                          if name != "DESKTOP_STARTUP_ID"]
                self.assertEqual(got, wanted)

    def test_an_empty_path_still_starts_the_game(self):
        run = LauncherRun(self, env={"PATH": ""})
        self.launch(run, run.cwd)
        # Only the launcher runs without PATH; the driving tools need it.
        run.env["PATH"] = os.environ["PATH"]
        run.wait_window()
        run.press("Start Game")
        self.assertEqual(run.wait_exit(), 0)

        run.wait_for_file(run.path("game-args.txt"), "the game's start")
        self.assertEqual(read_lines(run.path("game-args.txt")), EXAMPLE_ARGS)
        self.assertIn(EXAMPLE_CMD, run.log_texts())


if __name__ == "__main__":
    unittest.main()
