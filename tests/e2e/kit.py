"""What the tests of the Linux tarball and of the Windows zip share: the date
a build gives, the link settings of a plain build, and the checks of the
checksums beside an archive and of the settings its text names."""
import glob
import hashlib
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))


LINK_SETTINGS = ("GALVORANCE_COMMUNITY_URL", "GALVORANCE_SCOREBOARD_HOST", "GALVORANCE_WEBSITE_URL")


def default_settings():
    """The settings a kit's text names by their variables, as CMakeLists.txt
    sets their defaults: the three link settings and the sanitizers."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        cmake = f.read()
    settings = {name: re.search(rf'set\({name} "([^"]*)"', cmake).group(1) for name in LINK_SETTINGS}
    settings["GALVORANCE_SANITIZE"] = re.search(r'option\(GALVORANCE_SANITIZE "[^"]*" (\w+)\)',
                                                cmake).group(1)
    return settings


def source_commit():
    """The commit a kit's text names: GALVORANCE_SOURCE_COMMIT, else the
    checkout's, with a note of changes to its files; None outside a checkout."""
    if os.environ.get("GALVORANCE_SOURCE_COMMIT"):
        return os.environ["GALVORANCE_SOURCE_COMMIT"]
    git = ["git", "-c", f"safe.directory={SOURCE_DIR}", "-C", SOURCE_DIR]
    head = subprocess.run(git + ["rev-parse", "HEAD"], capture_output=True, text=True)
    if head.returncode != 0:
        return None
    changes = subprocess.run(git + ["status", "--porcelain", "--untracked-files=no"],
                             capture_output=True, text=True, check=True).stdout
    return head.stdout.strip() + (" with uncommitted changes" if changes else "")


def source_date():
    """The date the build gives the program and the archive's members:
    SOURCE_DATE_EPOCH, else the commit's; None outside a checkout."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    git = subprocess.run(["git", "-c", f"safe.directory={SOURCE_DIR}", "-C", SOURCE_DIR,
                          "log", "-1", "--format=%ct"], capture_output=True, text=True)
    return int(git.stdout) if git.returncode == 0 else None


def check_checksums(test, archive, pattern, others=()):
    """SHA256SUMS beside the archive names it and the others alone, and no
    archive of another version (matching pattern) stands beside it."""
    folder = os.path.dirname(archive)
    lines = ""
    for path in (archive, *others):
        with open(path, "rb") as f:
            lines += f"{hashlib.sha256(f.read()).hexdigest()}  {os.path.basename(path)}\n"
    with open(os.path.join(folder, "SHA256SUMS")) as f:
        test.assertEqual(f.read(), lines)
    test.assertEqual(glob.glob(os.path.join(folder, pattern)), [archive])


def named(text, label):
    """The value a kit's text gives after "label:"."""
    return re.search(rf"^{re.escape(label)}: +(.+)$", text, re.M).group(1)


def check_settings(test, text, program):
    """The text names what a plain build is made from: the commit, the Release
    type and the default settings, the link settings carried by the program."""
    settings = dict(re.findall(r"^(GALVORANCE_\w+): +(\S+)$", text, re.M))
    test.assertEqual(settings, default_settings())
    test.assertEqual(named(text, "Build type"), "Release")
    test.assertEqual(named(text, "Commit"), source_commit() or "none (not a git checkout)")
    with open(program, "rb") as f:
        carried = f.read()
    for name in LINK_SETTINGS:
        test.assertIn(settings[name].encode(), carried)
