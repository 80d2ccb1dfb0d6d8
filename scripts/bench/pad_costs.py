"""Measures what a game controller costs the launcher, on one X server.

Usage: pad_costs.py --display :N --runs N --launcher PATH --fakepadfs PATH

The launcher runs with a /dev/input of its own, served by the tests' pad
fixture (tests/gamepad/padns.sh, in a private mount namespace; as root). For
each state it stays in, untouched, for WATCH seconds once its window is
mapped and SETTLE has passed: its wake-ups a second (the context switches of
all its threads, from /proc) and its share of one core (user and system time):
  no pad       - an empty /dev/input: the controller library is not started
  pad          - a pad plugged in before the start, opened, untouched
  pulled       - a pad plugged in after the window showed, then pulled out:
                 the library runs, with no pad open (as on a machine whose
                 /dev/input holds only a keyboard and a mouse)
Then the input-to-focus time: a D-pad press written to the pad until the
window's focus moves, as its accessibility bridge reports it (a focus event
on a private accessibility bus, so that figure includes the bridge's own
trip), PRESSES times in each run.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

from Xlib import display as xdisplay

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from measure import (close_window, end_process, fresh_run_folder,  # noqa: E402
                     start_until_mapped)

PADNS = os.path.join(ROOT, "tests", "gamepad", "padns.sh")
SETTLE = 1.0
WATCH = 5.0
PRESSES = 20


def process_counts(pid):
    """(context switches of all threads, CPU seconds) of a process so far."""
    switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except FileNotFoundError:
            pass
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    return switches, ticks / os.sysconf("SC_CLK_TCK")


def watch(pid):
    before, cpu_before = process_counts(pid)
    time.sleep(WATCH)
    after, cpu_after = process_counts(pid)
    return (after - before) / WATCH, 100.0 * (cpu_after - cpu_before) / WATCH


def node(pid):
    return f"/proc/{pid}/root/dev/input/event0"


def readers(pid):
    found = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            found += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("/dev/input/")
        except OSError:
            pass
    return found


def wait(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out")
        time.sleep(0.01)


class Listener:
    """A process on the accessibility bus that prints each focus change of
    the launcher's with its CLOCK_MONOTONIC time."""

    def __init__(self, bus, pid):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "AT_SPI_BUS_ADDRESS")}
        env.update(bus.environment())
        self.proc = subprocess.Popen(["/usr/bin/python3", "-W", "ignore", os.path.abspath(__file__),
                                      "listen", str(pid)], env=env, stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "listening":
            raise RuntimeError("the focus listener did not start")

    def next_focus(self, after=0):
        """The time of the first focus change past after (ns)."""
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the focus listener ended")
            when = int(line.split()[0])
            if when > after:
                return when

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def listen(pid):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    def focused(event):
        if event.detail1 != 1:
            return
        try:
            if event.source.get_process_id() != pid:
                return
        except GLib.Error:
            return
        print(time.monotonic_ns(), event.source.get_name(), flush=True)

    listener = Atspi.EventListener.new(focused)
    listener.register("object:state-changed:focused")
    print("listening", flush=True)
    Atspi.event_main()


def run_once(args, bus, base_env):
    from gamepad import Pad
    root, work, home = fresh_run_folder("galvorance-pad.")
    ready = os.path.join(root, "ready")
    env = dict(base_env, HOME=home, DISPLAY=args.display)
    env.update(bus.environment())
    env.pop("NO_AT_BRIDGE", None)
    d = xdisplay.Display(args.display)
    figures = {}
    pids = []
    try:
        for state in ("no pad", "pad", "pulled"):
            plugged = ["event0"] if state == "pad" else []
            command = [PADNS, args.fakepadfs, ready, *plugged, "--", args.launcher]
            pid, window, _, _ = start_until_mapped(d, command, work, env,
                                                   os.path.join(root, "output.txt"))
            pids.append(pid)
            if state == "pad":
                wait(lambda: readers(pid))
            time.sleep(SETTLE)
            if state == "pulled":
                open(node(pid), "w").close()
                wait(lambda: readers(pid))
                os.unlink(node(pid))
                wait(lambda: not readers(pid))
                time.sleep(SETTLE)
            figures[state] = watch(pid)
            if state == "pad":
                listener = Listener(bus, pid)
                latencies = []
                try:
                    with Pad(node(pid)) as pad:
                        # The first press only shows the focus on "Start Game".
                        pad.push("down")
                        listener.next_focus()
                        # Between "Start Game" and "Reset Settings", buttons both.
                        for press in range(PRESSES):
                            time.sleep(0.1)
                            start = time.monotonic_ns()
                            pad.hat("up" if press % 2 else "down")
                            latencies.append((listener.next_focus(start) - start) / 1e6)
                            pad.hat("centre")
                finally:
                    listener.stop()
                figures["latency"] = latencies
            close_window(d, window)
            end_process(pid)
            pids.pop()
        return figures
    finally:
        for pid in pids:
            end_process(pid, grace=0)
        d.close()
        subprocess.run(["rm", "-rf", root])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "listen":
        listen(int(sys.argv[2]))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("--display", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--fakepadfs", required=True)
    args = parser.parse_args()
    # The launcher runs in a folder of its own.
    args.launcher, args.fakepadfs = map(os.path.abspath, (args.launcher, args.fakepadfs))
    from accessibility import AccessibilityBus
    bus = AccessibilityBus().start()
    base_env = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "HOME", "WAYLAND_DISPLAY") and not k.startswith("SNAP")}
    results = {"no pad": [], "pad": [], "pulled": []}
    latencies = []
    try:
        for round_ in range(args.runs):
            figures = run_once(args, bus, base_env)
            for state in results:
                results[state].append(figures[state])
            latencies += figures["latency"]
            print(f"  round {round_ + 1}/{args.runs} done", file=sys.stderr, flush=True)
    finally:
        bus.stop()
    print(f"Runs: {args.runs}, each state watched for {WATCH:.0f} s after the window showed")
    print(f"{'state':<10}{'wake-ups/s':>12}  {'min-max':<13}{'% of a core':>12}  {'min-max':<11}")
    for state, rows in results.items():
        wakes = [w for w, _ in rows]
        cpu = [c for _, c in rows]
        print(f"{state:<10}{statistics.median(wakes):>12.1f}  {f'{min(wakes):.1f}-{max(wakes):.1f}':<13}"
              f"{statistics.median(cpu):>12.2f}  {f'{min(cpu):.2f}-{max(cpu):.2f}':<11}")
    print(f"D-pad press to the focus moved, {len(latencies)} presses: median "
          f"{statistics.median(latencies):.1f} ms, 95th percentile "
          f"{statistics.quantiles(latencies, n=20)[18]:.1f} ms, max {max(latencies):.1f} ms")


if __name__ == "__main__":
    main()
