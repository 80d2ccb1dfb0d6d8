"""Measures how long "Start Game" takes to reach the game, on one X server.

Usage: press_to_game.py --display :N --runs N [--dir DIR] NAME=COMMAND [NAME=COMMAND ...]
COMMAND is split at blanks. Each run starts the launcher in a fresh working
directory under DIR (default: the system's temporary folder; a tmpfs such as
/dev/shm compares the disk's part) with a fresh HOME, the first start's
preferences.ini and a stand-in Galvorance.x86_64, a shell script that writes
one byte into a FIFO beside it. Once the window is mapped, it gets the
keyboard focus and Tab moves it to "Start Game"; the time runs from the
Space key's release (XTEST, the button acts on it) until the byte is in the
FIFO: the save with its syncs, the checks, the spawn and the stand-in's own
start (a shell's, about a millisecond). The programs take turns within each
round, and a first warm-up round is discarded.
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import (Failure, end_process, fresh_run_folder,  # noqa: E402
                     start_until_mapped)

GAME_TIMEOUT = 10.0
# Long enough for the window to take in the focus and the Tabs before the press.
SETTLE = 0.3
# Tab presses from the monitor list, which has the focus first, to "Start Game".
TABS_TO_START = 7
STAND_IN = b'#!/bin/sh\nprintf x > started\n'


def key(d, name, press=True, release=True):
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    if press:
        xtest.fake_input(d, X.KeyPress, code)
    if release:
        xtest.fake_input(d, X.KeyRelease, code)
    d.sync()


def run_once(display_name, command, base_env, base_dir):
    root, work, home = fresh_run_folder("galvorance-press.", base_dir)
    game = os.path.join(work, "Galvorance.x86_64")
    with open(game, "wb") as f:
        f.write(STAND_IN)
    os.chmod(game, 0o755)
    fifo = os.path.join(work, "started")
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    env = dict(base_env, HOME=home, DISPLAY=display_name)
    d = xdisplay.Display(display_name)
    pid = None
    try:
        pid, window, _, _ = start_until_mapped(d, command, work, env,
                                               os.path.join(root, "output.txt"))
        time.sleep(SETTLE)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()
        for _ in range(TABS_TO_START):
            key(d, "Tab")
        time.sleep(SETTLE)
        key(d, "space", release=False)
        start = time.monotonic()
        key(d, "space", press=False)
        readable, _, _ = select.select([reader], [], [], GAME_TIMEOUT)
        started = time.monotonic()
        if not readable:
            raise Failure("the game did not start in time")
        result = end_process(pid)
        pid = None
        if result is None:
            raise Failure("could not be ended")
        return (started - start) * 1000.0
    finally:
        os.close(reader)
        if pid is not None:
            end_process(pid, grace=0)
        d.close()
        shutil.rmtree(root, ignore_errors=True)


def filesystem(path):
    try:
        out = subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True, text=True)
        return out.stdout.strip() or "unknown"
    except OSError:
        return "unknown"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--display", required=True)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--dir", default=tempfile.gettempdir())
    parser.add_argument("programs", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()

    programs = []
    for item in args.programs:
        name, _, command = item.partition("=")
        programs.append((name, command.split()))
    base_env = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "HOME", "WAYLAND_DISPLAY", "GDK_SCALE")
                and not k.startswith("SNAP")}
    base_env["NO_AT_BRIDGE"] = "1"

    times = {name: [] for name, _ in programs}
    for round_ in range(args.runs + 1):
        shift = round_ % len(programs)
        for name, command in programs[shift:] + programs[:shift]:
            try:
                elapsed = run_once(args.display, command, base_env, args.dir)
            except Failure as e:
                print(f"  {name}: run {round_} failed: {e}", file=sys.stderr)
                continue
            if round_:
                times[name].append(elapsed)

    print(f"Press -> game, {args.runs} runs each after one warm-up, interleaved, "
          f"in {args.dir} ({filesystem(args.dir)})")
    for name, _ in programs:
        t = times[name]
        if t:
            print(f"{name:<12}median {statistics.median(t):7.2f} ms   "
                  f"min-max {min(t):.2f}-{max(t):.2f} ms   ({len(t)} runs)")
        else:
            print(f"{name:<12}no runs")


if __name__ == "__main__":
    main()
