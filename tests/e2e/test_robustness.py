"""No preferences file can stop the launcher.

A few hundred files, written by hand and generated from a fixed seed, are fed to
the real launcher on one monitor. For each: the window appears and is the only
window of the process (no message or assertion dialog), "Exit" pressed from the
keyboard ends it with status 0, and the file it leaves holds the four lines with
values the lists can show. Launchers start in parallel; only the keyboard, which
the display shares among them, is taken in turn.
"""

import concurrent.futures
import ctypes
import os
import random
import re
import signal
import subprocess
import threading
import unittest

from launcher import (ARTIFACTS, DEFAULT_PREFERENCES, LAUNCHER, TITLE, LauncherRun, preferences_file,
                      wait_until)

VALID = preferences_file(fullscreen=0, quality=2)
DEFAULT_VALUES = ("0", "1920x1080", "0", "1")  # what a file with none of the keys gives
STORED_VALUES = ("0", "1920x1080", "0", "2")   # what VALID gives

# The one monitor of the test display and the one video mode it offers.
DEVICES = {"0"}
RESOLUTIONS = {"1920x1080"}

BOMS = {
    "utf-8": (b"\xef\xbb\xbf", "utf-8"),
    "utf-16-le": (b"\xff\xfe", "utf-16-le"),
    "utf-16-be": (b"\xfe\xff", "utf-16-be"),
    "utf-32-le": (b"\xff\xfe\x00\x00", "utf-32-le"),
    "utf-32-be": (b"\x00\x00\xfe\xff", "utf-32-be"),
}

NUMBERS = ["0", "1", "2", "3", "-1", "-0", "+1", "01", " 2", "2 ", "1.0", "1e3", "0x2", "",
           "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296",
           "4294967297", "4294967298", "9223372036854775807", "9223372036854775808",
           "-9223372036854775808", "-9223372036854775809", "99999999999999999999",
           "-99999999999999999999", "1" * 400]
KEYS = ["device", "resolution", "fullscreen", "quality"]


def prefs(device="0", resolution="1920x1080", fullscreen="0", quality="2"):
    return preferences_file(device, resolution, fullscreen, quality)


def shown_for(key, text):
    """What the list or box shows for a stored number: a whole decimal number that fits
    a 64-bit long is taken (and must then name an entry), anything else counts as missing."""
    text = text.strip(" \t")
    number = int(text) if re.fullmatch(r"[+-]?[0-9]+", text) else None
    if number is not None and not -2**63 <= number < 2**63:
        number = None
    if key == "device":
        return str(number) if number is not None and str(number) in DEVICES else "0"
    if key == "fullscreen":
        return "1" if number == 1 else "0"
    return str(number) if number in (0, 1, 2) else "1"


def crafted_cases():
    """(name, file bytes, the four values expected after "Exit", or None for any valid ones)."""
    cases = [
        ("empty", b"", DEFAULT_VALUES),
        ("equals signs only", b"=\n==\n=2\n===quality\n", DEFAULT_VALUES),
        ("keys without values", b"device=\nresolution=\nfullscreen=\nquality=\n", None),
        ("only NUL bytes", b"\0" * 4096, None),
        ("NUL inside values", b"device=0\0\nresolution=1920\0x1080\nfullscreen=\0\nquality=2\0\n", None),
        ("NUL before a valid file", b"\0\n" + VALID, None),
        ("very long value", b"resolution=" + b"9" * 200000 + b"\nquality=2\n", None),
        ("very long key", b"q" * 200000 + b"=2\n" + VALID, STORED_VALUES),
        ("very long line without '='", b"x" * 1000000 + b"\n" + VALID, STORED_VALUES),
        ("many short lines", b"a=b\n" * 20000 + VALID, STORED_VALUES),
        ("many groups", b"".join(b"[g%d]\nquality=0\ndevice=7\n" % i for i in range(3000)), DEFAULT_VALUES),
        ("valid file under many groups", VALID + b"".join(b"[g%d]\nquality=0\n" % i for i in range(3000)),
         STORED_VALUES),
        ("odd group lines", b"[\n[]\n[/]\n[..]\n[../..]\n[a/../../b]\n[a]]\n[[a]\n" + VALID, None),
        ("valid file before odd groups", VALID + b"[..]\nquality=0\n[/]\ndevice=3\n", None),
        ("duplicate keys", b"quality=0\nquality=2\ndevice=0\ndevice=5\n", None),
        ("duplicate groups", b"[a]\nx=1\n[b]\n[a]\nx=2\n" + VALID, None),
        ("CR LF line ends", VALID.replace(b"\n", b"\r\n"), STORED_VALUES),
        ("CR line ends", VALID.replace(b"\n", b"\r"), None),
        ("mixed line ends", b"device=0\r\nresolution=1920x1080\rfullscreen=0\nquality=2\n\r", None),
        ("keys with blanks", b"de vice=1\n quality = 2 \nfull screen=1\nquality\t=\t0\n", None),
        ("blanks around values", b"device = 0\nresolution = 1920x1080\nfullscreen = 0\nquality = 2\n",
         STORED_VALUES),
        ("quoted values", b'device="0"\nresolution="1920x1080"\nfullscreen="0"\nquality="2"\n', None),
        ("escapes and a trailing backslash", b"resolution=1920x1080\\\nquality=\\2\ndevice=\\\n", None),
        ("unterminated quote", b'resolution="1920x1080\nquality="\n', None),
        ("format directives", b"device=%s%n%x\nresolution=%s%s%s\nfullscreen=%n\nquality=%d\n", None),
        ("comments", b"# device=5\n; quality=0\ndevice=0 ; note\n" + VALID, None),
        ("garbage, then a valid file", b"junk \x80\x81\x9f line\n\x01\x02\x03\n" + VALID, STORED_VALUES),
        ("capital X in the resolution", prefs(resolution="1920X1080"), STORED_VALUES),
        ("unknown resolution", prefs(resolution="64000x48000"), STORED_VALUES),
        ("non-ASCII resolution", "resolution=１９２０x１０８０\nquality=2\n".encode(), STORED_VALUES),
        ("invalid UTF-8 after its byte-order mark", b"\xef\xbb\xbf" + VALID + b"\xc3\x28\xff\n", None),
    ]
    for bom_name, (bom, encoding) in BOMS.items():
        cases += [
            (f"{bom_name} byte-order mark alone", bom, None),
            # The toolkit reads UTF-8 after its mark; the wider encodings it may fail to decode.
            (f"{bom_name} byte-order mark, valid file", bom + VALID.decode().encode(encoding),
             STORED_VALUES if bom_name == "utf-8" else None),
            (f"{bom_name} byte-order mark, file in UTF-8", bom + VALID, None),
            (f"{bom_name} byte-order mark, odd length", bom + VALID.decode().encode(encoding)[:-1], None),
        ]
    # Out-of-range and malformed numbers, each alone in an otherwise valid file.
    for key in ("device", "fullscreen", "quality"):
        for number in NUMBERS:
            values = dict(zip(KEYS, STORED_VALUES))
            values[key] = number
            expected = dict(zip(KEYS, STORED_VALUES))
            expected[key] = shown_for(key, number)
            cases.append((f"{key}={number[:24]}", prefs(**values), tuple(expected[k] for k in KEYS)))
    return cases


def generated_cases(seed=20261231):
    """Random bytes, INI-like text and mutations of a valid file, from a fixed seed."""
    rng = random.Random(seed)

    def random_bytes(n):
        return bytes(rng.getrandbits(8) for _ in range(n))

    def ini_like():
        lines = []
        for _ in range(rng.randint(1, 30)):
            kind = rng.random()
            if kind < 0.1:
                lines.append("[" + rng.choice(["", "g", "..", "/", "a/b", "x" * 300]) + rng.choice(["]", ""]))
            elif kind < 0.15:
                lines.append(rng.choice(["#", ";", ""]) + "comment")
            else:
                key = rng.choice(KEYS + ["", " ", "x", "device ", " quality", "resolution\t", "é"])
                value = rng.choice(NUMBERS + ["1920x1080", "800x600", "x", "1920x", "x1080",
                                              "abc", "\\", '"', "ü€𝄞", "=", "%s"])
                lines.append(key + rng.choice(["=", "=", " = ", "==", ""]) + value)
        ends = rng.choice([["\n"], ["\r\n"], ["\n", "\r\n", "\r"]])
        text = "".join(line + rng.choice(ends) for line in lines)
        encoding = rng.choice(["utf-8", "utf-8", "latin-1", "bom"])
        if encoding == "bom":
            bom, codec = BOMS[rng.choice(sorted(BOMS))]
            return bom + text.encode(codec, "replace")
        return text.encode(encoding, "replace")

    def mutated(data):
        data = bytearray(data)
        for _ in range(rng.randint(1, 8)):
            op = rng.random()
            at = rng.randrange(len(data) + 1)
            if op < 0.4 and data:
                data[min(at, len(data) - 1)] = rng.getrandbits(8)
            elif op < 0.7:
                data[at:at] = random_bytes(rng.randint(1, 6))
            else:
                del data[at:at + rng.randint(1, 6)]
        return bytes(data)

    cases = []
    for i in range(50):
        cases.append((f"random bytes {i}", random_bytes(rng.choice([1, 7, 64, 512, 4096, 65536])), None))
    for i, name in enumerate(sorted(BOMS) * 6):
        cases.append((f"{name} byte-order mark, random bytes {i}",
                      BOMS[name][0] + random_bytes(rng.randint(1, 2048)), None))
    for i in range(60):
        cases.append((f"INI-like text {i}", ini_like(), None))
    for i in range(40):
        data = ini_like()
        for _ in range(rng.randint(1, 5)):
            at = rng.randrange(len(data) + 1)
            data = data[:at] + b"\0" + data[at:]
        cases.append((f"INI-like text with NUL bytes {i}", data, None))
    for i in range(50):
        cases.append((f"mutated valid file {i}", mutated(VALID), None))
    for i in range(15):
        garbage = bytes(b for b in random_bytes(rng.randint(1, 300)) if b not in b"\0\n\r[=")
        # A line without "=" is skipped; the leading "x" keeps it from looking like a byte-order mark.
        cases.append((f"garbage, then a valid file {i}", b"x" + garbage + b"\n" + VALID, STORED_VALUES))
    return cases


def press_exit(run):
    """Presses "Exit" from the keyboard as LauncherRun.press does, in one go: focusing
    the window puts the focus on the monitor list, and the chain wraps back to "Exit"."""
    run.xdotool("windowfocus", "--sync", run.window, "key", "--delay", "20", "shift+Tab", "space")


def values_in(stored):
    """The four values of a file as the launcher writes it, or None if it is not that form."""
    lines = stored.split(b"\n")
    if len(lines) != 5 or lines[4] != b"":
        return None
    values = []
    for line, key in zip(lines, KEYS):
        name, sep, value = line.partition(b"=")
        if name != key.encode() or not sep:
            return None
        values.append(value.decode("utf-8", "replace"))
    return tuple(values)


class Robustness(unittest.TestCase):
    keyboard = threading.Lock()

    def exercise(self, name, data, expected):
        """Runs one case; returns what went wrong, or None."""
        run = LauncherRun(self, preferences=data, case=f"{self.id()} {name}").start()
        try:
            try:
                window = run.wait_window(timeout=30)
                # A dialog would be a second window of the process.
                shown = run.shown_windows()
                if shown != [(window, TITLE)]:
                    return f"windows of the process: {shown}"
                # The keyboard follows the display's one input focus, so the runs
                # take turns; the launcher that has it keeps it (the pressed button
                # grabs the keyboard) until its window is gone.
                with self.keyboard:
                    press_exit(run)
                    wait_until(lambda: not run.shown_windows() or run.proc.poll() is not None,
                               timeout=30, interval=0.01)
                status = run.wait_exit(timeout=30)
            except Exception as e:  # a failed wait, or a helper that timed out
                return str(e) or repr(e)
            if status != 0:
                return f"exit status {status}\n{run.errors()[-2000:]}"
            stored = run.read("preferences.ini")
            values = values_in(stored)
            if values is None:
                return f"preferences.ini is not four lines: {stored[:300]!r}"
            device, resolution, fullscreen, quality = values
            if device not in DEVICES or resolution not in RESOLUTIONS or fullscreen not in ("0", "1") \
                    or quality not in ("0", "1", "2"):
                return f"a value the lists cannot show: {values}"
            if expected is not None and values != expected:
                return f"stored {values}, expected {expected}"
            return None
        finally:
            run.cleanup()

    def keep(self, name, data):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, "robustness-" + "".join(c if c.isalnum() else "-" for c in name) + ".ini")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_every_preferences_file_leaves_a_usable_one(self):
        cases = crafted_cases() + generated_cases()
        workers = max(2, min(6, len(os.sched_getaffinity(0))))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            outcomes = list(pool.map(lambda case: self.exercise(*case), cases))
        for (name, data, _), problem in zip(cases, outcomes):
            with self.subTest(name):
                if problem:
                    self.fail(f"{problem}\nthe file: {self.keep(name, data)}")


OTHER_USER = 4343  # another member of a shared game folder


def peak_memory(pid):
    """The most memory the process has held, in bytes (VmHWM)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM line")


class PlantedInsteadOfAFile(unittest.TestCase):
    """A device, a pipe or a huge file where a choices file stands: the window comes within
    the usual wait, the launcher stays small, and a line says why the file was not read."""

    def test_only_a_small_regular_file_is_read(self):
        def others_link(target):
            def plant(path):
                os.symlink(target, path)
                os.lchown(path, OTHER_USER, OTHER_USER)
            return plant

        def others_pipe(path):
            pipe = path + ".fifo"
            os.mkfifo(pipe)
            os.chown(pipe, OTHER_USER, OTHER_USER)
            others_link(pipe)(path)

        def own_link(target):
            return lambda path: os.symlink(target, path)

        def huge(path):
            with open(path, "wb") as f:
                f.truncate(64 << 20)

        folder, home = "preferences.ini", ".galvorance_launcher"
        # (case, which file, how it is planted, why it is not read)
        cases = [("another user's link to /dev/zero", folder, others_link("/dev/zero"),
                  "a link of another user's"),
                 ("another user's link to their pipe", folder, others_pipe,
                  "a link of another user's"),
                 ("a file of 64 MB", folder, huge, "larger than 1 MiB"),
                 ("the player's own link to /dev/zero", home, own_link("/dev/zero"),
                  "not a regular file"),
                 ("a pipe", home, os.mkfifo, "not a regular file"),
                 ("a file of 64 MB", home, huge, "larger than 1 MiB")]
        for name, where, plant, why in cases:
            with self.subTest(name, file=where):
                run = LauncherRun(self)
                path = run.path(where) if where == folder else os.path.join(run.home, where)
                plant(path)
                run.start().wait_window()
                # Reading the 64 MB took 350 MB; the launcher alone takes about 40.
                self.assertLess(peak_memory(run.proc.pid), 200 << 20)
                self.assertEqual(run.shown_windows(), [(run.window, TITLE)])
                press_exit(run)
                self.assertEqual(run.wait_exit(), 0)
                shown = where if where == folder else path
                self.assertIn(f"Error: '{shown}' is not read: it is {why}.", run.log_texts())


CRASH_LINE = re.compile(r"Fatal signal SIGSEGV; build ID ([0-9a-f]+); stack:((?: (?:0x[0-9a-f]+|-))+)")


def build_id(path):
    notes = subprocess.run(["readelf", "--notes", path], check=True, capture_output=True,
                           text=True).stdout
    return re.search(r"Build ID: ([0-9a-f]+)", notes).group(1)


def check_crash_line(test, program, debug_file):
    """The program killed by SIGSEGV names its build ID and its stack on
    standard error and in the log, and the stack's addresses in the program
    map to its functions through debug_file; the signal still ends it."""
    run = LauncherRun(test, preferences=DEFAULT_PREFERENCES, program=program).start()
    run.wait_window()
    # To the main thread, as a fault of its own would be: the process's
    # signal goes to any of its threads.
    libc = ctypes.CDLL(None, use_errno=True)
    tgkill = 234  # x86-64
    test.assertEqual(libc.syscall(tgkill, run.proc.pid, run.proc.pid, signal.SIGSEGV), 0)
    test.assertEqual(run.wait_exit(), -signal.SIGSEGV)
    lines = run.errors().splitlines()
    test.assertEqual(len(lines), 1, lines)
    test.assertRegex(lines[0], f"^{CRASH_LINE.pattern}$")
    test.assertEqual(run.log_texts()[-1], lines[0])
    identity, stack = CRASH_LINE.match(lines[0]).groups()
    test.assertEqual(identity, build_id(program))
    addresses = [address for address in stack.split() if address != "-"]
    test.assertTrue(addresses, f"no address in the program: {lines[0]}")
    # Each is where a call returns to: the call is the byte before.
    mapped = subprocess.run(["addr2line", "--functions", "--demangle", "-e", debug_file,
                             *(hex(int(address, 16) - 1) for address in addresses)],
                            check=True, capture_output=True, text=True).stdout.splitlines()
    functions = dict(zip(mapped[0::2], mapped[1::2]))
    test.assertNotIn("??", functions, mapped)
    test.assertRegex(functions.get("main", ""), r"(^|/)main\.cpp:[1-9][0-9]*$", mapped)


class Crash(unittest.TestCase):
    def test_a_crash_names_the_build_and_the_stack_in_the_program(self):
        # The system build carries its own debug information.
        check_crash_line(self, LAUNCHER, LAUNCHER)


if __name__ == "__main__":
    unittest.main()
