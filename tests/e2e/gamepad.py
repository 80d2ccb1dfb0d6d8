"""Game controllers for the launcher to find: evdev pads served by fakepadfs
(tests/gamepad/) on /dev/input in a private mount namespace of the
launcher's own, plugged, pressed and pulled by the test.

    pads = PadNamespace(test)
    run = LauncherRun(test, wrapper=pads.wrapper(plugged=["event0"]))
    run.start(); pads.wait_served(run)
    with pads.pad(run, "event0") as pad:
        pad.tap("A"); pad.hat("down"); pad.axis("LY", 30000)
"""

import os
import struct
import tempfile
import unittest

from launcher import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
PADNS = os.path.join(HERE, "..", "gamepad", "padns.sh")
FAKEPADFS = os.environ.get("FAKEPADFS", "")

EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
BUTTONS = {"A": 0x130, "B": 0x131, "X": 0x133, "Y": 0x134, "BACK": 0x13a, "START": 0x13b}
AXES = {"LX": 0x00, "LY": 0x01, "HAT0X": 0x10, "HAT0Y": 0x11}
HAT = {"up": (0, -1), "down": (0, 1), "left": (-1, 0), "right": (1, 0), "centre": (0, 0)}
EVENT = struct.Struct("llHHi")  # struct input_event on 64-bit Linux


class Pad:
    """One plugged pad, written to as its driver would: each write one packet."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_WRONLY | os.O_CLOEXEC)

    def close(self):
        # Once the launcher has ended, its namespace and the pad's folder are gone.
        try:
            os.close(self.fd)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send(self, events):
        data = b"".join(EVENT.pack(0, 0, kind, code, value) for kind, code, value in events)
        os.write(self.fd, data + EVENT.pack(0, 0, EV_SYN, 0, 0))

    def button(self, name, down):
        self.send([(EV_KEY, BUTTONS[name], int(down))])

    def tap(self, name):
        self.button(name, True)
        self.button(name, False)

    def hat(self, direction):
        x, y = HAT[direction]
        self.send([(EV_ABS, AXES["HAT0X"], x), (EV_ABS, AXES["HAT0Y"], y)])

    def push(self, direction):
        """The D-pad pressed once and let go."""
        self.hat(direction)
        self.hat("centre")

    def axis(self, name, value):
        self.send([(EV_ABS, AXES[name], int(value))])


class PadNamespace:
    """The wrapper that runs a launcher with pads of the test's own."""

    def __init__(self, test):
        if not FAKEPADFS or os.geteuid() != 0 or not os.path.exists("/dev/fuse"):
            raise unittest.SkipTest("the pad fixture needs FAKEPADFS, root and /dev/fuse")
        self.test = test
        self.folder = tempfile.mkdtemp(prefix="galvorance-pads.")
        self.ready = os.path.join(self.folder, "ready")
        test.addCleanup(self._remove)

    def _remove(self):
        if os.path.exists(self.ready):
            os.unlink(self.ready)
        os.rmdir(self.folder)

    def wrapper(self, plugged=()):
        return [PADNS, FAKEPADFS, self.ready, " ".join(plugged), "--", "/usr/bin/env",
                # The launcher's own choice of the library's device search
                # must not depend on the test's environment.
                "-u", "SDL_JOYSTICK_DISABLE_UDEV"]

    def wait_served(self, run):
        if not wait_until(lambda: os.path.exists(self.ready) and os.path.getsize(self.ready)):
            run.fail("the pads' folder was not served")

    @staticmethod
    def node(run, name="event0"):
        return f"/proc/{run.proc.pid}/root/dev/input/{name}"

    def plug(self, run, name="event0"):
        open(self.node(run, name), "w").close()

    def pull(self, run, name="event0"):
        os.unlink(self.node(run, name))

    def pad(self, run, name="event0"):
        return Pad(self.node(run, name))

    @staticmethod
    def readers(run):
        """Descriptors of the launcher's that name a /dev/input node."""
        fds = f"/proc/{run.proc.pid}/fd"
        found = []
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)).startswith("/dev/input/"):
                    found.append(int(fd))
            except OSError:
                pass
        return found
