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


def default_settings():
    """The three link settings as CMakeLists.txt sets their defaults."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        cmake = f.read()
    names = ("COMMUNITY_URL", "SCOREBOARD_HOST", "WEBSITE_URL")
    return {f"GALVORANCE_{name}": re.search(rf'set\(GALVORANCE_{name} "([^"]*)"', cmake).group(1)
            for name in names}


def source_date():
    """The date the build gives the program and the archive's members:
    SOURCE_DATE_EPOCH, else the commit's; None outside a checkout."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    git = subprocess.run(["git", "-c", f"safe.directory={SOURCE_DIR}", "-C", SOURCE_DIR,
                          "log", "-1", "--format=%ct"], capture_output=True, text=True)
    return int(git.stdout) if git.returncode == 0 else None


def check_checksums(test, archive, pattern):
    """SHA256SUMS beside the archive names it alone, and no archive of
    another version (matching pattern) stands beside it."""
    folder = os.path.dirname(archive)
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(os.path.join(folder, "SHA256SUMS")) as f:
        test.assertEqual(f.read(), f"{digest}  {os.path.basename(archive)}\n")
    test.assertEqual(glob.glob(os.path.join(folder, pattern)), [archive])


def check_settings(test, text, program):
    """The text names a plain build's settings, which the program carries."""
    settings = dict(re.findall(r"^(GALVORANCE_\w+): +(\S+)$", text, re.M))
    test.assertEqual(settings, default_settings())
    with open(program, "rb") as f:
        carried = f.read()
    for value in settings.values():
        test.assertIn(value.encode(), carried)
