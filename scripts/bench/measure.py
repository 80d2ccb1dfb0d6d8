"""Measures start-up time and peak memory of a few GUI programs on one X server.

Usage: measure.py --display :N --runs N [--scale S] NAME=COMMAND [NAME=COMMAND ...]
COMMAND is split at blanks. The first NAME is compared with each of the others.
--scale runs every program with GDK_SCALE=S, the way a desktop at S x 100 % does.

For every run the program starts in a fresh working directory with a fresh
HOME. The time runs from just before the exec until the X server reports the
program's top-level window as mapped (MapNotify on the root window, selected
before the exec; nothing is polled). Once mapped, and after a short pause so
that the first frame is drawn, the window gets WM_DELETE_WINDOW as from a
close box (SIGTERM, then SIGKILL, if it lingers); the peak resident set size
is the child's ru_maxrss from wait4. The programs take turns within each
round, in an order that rotates from round to round, and a first warm-up
round is discarded.
"""

import argparse
import datetime
import os
import platform
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror, protocol

MAP_TIMEOUT = 30.0
EXIT_TIMEOUT = 10.0
SETTLE = 0.3

# What the launcher finds on a normal start: the file it creates on its first.
PREFERENCES = b"device=0\nresolution=1920x1080\nfullscreen=1\nquality=1\n"


class Failure(Exception):
    def __init__(self, message, reaped=False):
        super().__init__(message)
        self.reaped = reaped


def window_pid(d, window, net_wm_pid):
    try:
        prop = window.get_full_property(net_wm_pid, Xatom.CARDINAL)
    except xerror.XError:
        return None
    return int(prop.value[0]) if prop and len(prop.value) else None


def wait_for_map(d, pid, deadline, net_wm_pid):
    """Returns the window that pid maps first among the root's children."""
    while True:
        while d.pending_events():
            event = d.next_event()
            if event.type != X.MapNotify or event.override:
                continue
            mapped = time.monotonic()
            owner = window_pid(d, event.window, net_wm_pid)
            if owner == pid:
                return event.window, mapped
            if owner is None:
                # Without _NET_WM_PID: the first top-level window mapped after the exec.
                print("  (a window without _NET_WM_PID taken as the program's)", file=sys.stderr)
                return event.window, mapped
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise Failure("window not mapped in time")
        readable, _, _ = select.select([d.fileno()], [], [], min(remaining, 0.5))
        if not readable:
            # The process may have ended without a window.
            done, status, _ = os.wait4(pid, os.WNOHANG)
            if done:
                raise Failure(f"ended with status {status} before mapping a window", True)


def close_window(d, window):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    try:
        window.send_event(event, event_mask=X.NoEventMask)
        d.flush()
    except xerror.XError:
        pass


def reap(pid, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            return status, usage
        time.sleep(0.005)
    return None


def end_process(pid, grace=EXIT_TIMEOUT):
    """Waits for pid to end, then ends its process group by escalation; returns
    (status, rusage), or None if even SIGKILL did not end it in time."""
    result = reap(pid, grace)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if result:
            break
        try:
            os.killpg(pid, sig)
        except ProcessLookupError:
            pass
        result = reap(pid, EXIT_TIMEOUT)
    return result


def fresh_run_folder(prefix, base_dir=None):
    """A folder of one run's own: (root, its working directory holding the
    first start's preferences.ini, its HOME)."""
    root = tempfile.mkdtemp(prefix=prefix, dir=base_dir)
    work, home = os.path.join(root, "work"), os.path.join(root, "home")
    os.makedirs(work)
    os.makedirs(home)
    with open(os.path.join(work, "preferences.ini"), "wb") as f:
        f.write(PREFERENCES)
    return root, work, home


def start_until_mapped(d, command, cwd, env, log_path):
    """Starts command and waits until the X server reports its window mapped:
    (pid, window, start, mapped). The caller reaps the process with wait4
    (end_process), never Popen; where the window never comes, it is ended
    here."""
    net_wm_pid = d.intern_atom("_NET_WM_PID")
    d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    with open(log_path, "wb") as out:
        start = time.monotonic()
        proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=out, stderr=out,
                                stdin=subprocess.DEVNULL, start_new_session=True)
    proc.returncode = 0
    try:
        window, mapped = wait_for_map(d, proc.pid, start + MAP_TIMEOUT, net_wm_pid)
    except Failure as e:
        if not e.reaped:
            end_process(proc.pid, grace=0)
        raise
    return proc.pid, window, start, mapped


def run_once(display_name, command, base_env):
    root, work, home = fresh_run_folder("galvorance-bench.")
    env = dict(base_env, HOME=home, DISPLAY=display_name)
    d = xdisplay.Display(display_name)
    pid = None
    try:
        pid, window, start, mapped = start_until_mapped(
            d, command, work, env, os.path.join(root, "output.txt"))
        time.sleep(SETTLE)
        close_window(d, window)
        result = end_process(pid)
        pid = None
        if result is None:
            raise Failure("could not be ended")
        _, usage = result
        return (mapped - start) * 1000.0, usage.ru_maxrss / 1024.0
    finally:
        if pid is not None:
            end_process(pid, grace=0)
        d.close()
        shutil.rmtree(root, ignore_errors=True)


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--display", required=True)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--scale", type=int, default=None)
    parser.add_argument("programs", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()

    programs = []
    for item in args.programs:
        name, _, command = item.partition("=")
        programs.append((name, command.split()))

    base_env = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "HOME", "WAYLAND_DISPLAY") and not k.startswith("SNAP")}
    base_env["NO_AT_BRIDGE"] = "1"
    base_env.pop("GDK_SCALE", None)
    base_env.pop("GDK_DPI_SCALE", None)
    if args.scale:
        base_env["GDK_SCALE"] = str(args.scale)

    times = {name: [] for name, _ in programs}
    memory = {name: [] for name, _ in programs}
    failures = {name: 0 for name, _ in programs}
    for round_ in range(args.runs + 1):
        shift = round_ % len(programs)
        for name, command in programs[shift:] + programs[:shift]:
            try:
                elapsed, peak = run_once(args.display, command, base_env)
            except Failure as e:
                failures[name] += 1
                print(f"  {name}: run {round_} failed: {e}", file=sys.stderr)
                continue
            if round_ == 0:
                continue
            times[name].append(elapsed)
            memory[name].append(peak)
        print(f"  round {round_}/{args.runs} done" if round_ else "  warm-up round done",
              file=sys.stderr, flush=True)

    print(f"Date:    {datetime.datetime.now().astimezone():%Y-%m-%d %H:%M %Z}")
    print(f"Machine: {os.cpu_count()} cores ({len(os.sched_getaffinity(0))} usable), {cpu_model()}, "
          f"{platform.system()} {platform.release()}")
    scale = f", GDK_SCALE={args.scale}" if args.scale else ""
    print(f"Runs:    {args.runs} each after one warm-up, interleaved, on X display {args.display}{scale}")
    print()
    print(f"{'program':<10}{'map time, ms':>14}  {'min-max':<15}{'peak RSS, MiB':>15}  {'min-max':<13}")
    medians = {}
    for name, _ in programs:
        if not times[name]:
            print(f"{name:<10}{'no runs':>14}")
            continue
        t, m = times[name], memory[name]
        medians[name] = (statistics.median(t), statistics.median(m))
        print(f"{name:<10}{medians[name][0]:>14.1f}  {f'{min(t):.1f}-{max(t):.1f}':<15}"
              f"{medians[name][1]:>15.1f}  {f'{min(m):.1f}-{max(m):.1f}':<13}")
    print()
    first = programs[0][0]
    for name, _ in programs[1:]:
        if first in medians and name in medians:
            print(f"{first}/{name}: time {medians[first][0] / medians[name][0]:.2f}, "
                  f"memory {medians[first][1] / medians[name][1]:.2f}")
    if any(failures.values()):
        print("Failed runs: " + ", ".join(f"{n} {c}" for n, c in failures.items() if c))


if __name__ == "__main__":
    main()
