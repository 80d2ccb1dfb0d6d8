"""The translators' files in data/po: each catalog compiles, is complete and
current, and the template is the one the sources make."""

import os
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PO_DIR = os.path.join(SOURCE_DIR, "data", "po")
POT = os.path.join(PO_DIR, "galvorance-launcher.pot")


def languages():
    with open(os.path.join(PO_DIR, "LINGUAS")) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=60)


class Catalogs(unittest.TestCase):
    def test_every_catalog_in_the_tree_is_built(self):
        present = sorted(name[:-3] for name in os.listdir(PO_DIR) if name.endswith(".po"))
        self.assertEqual(present, sorted(languages()))

    def test_the_template_is_the_one_the_sources_make(self):
        with tempfile.TemporaryDirectory() as tmp:
            made = os.path.join(tmp, "galvorance-launcher.pot")
            result = run(os.path.join(SOURCE_DIR, "scripts", "update-po"), "--pot", made)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(made) as f, open(POT) as committed:
                self.assertEqual(f.read(), committed.read(),
                                 "data/po/galvorance-launcher.pot is out of date: run scripts/update-po")

    def test_each_catalog_compiles_and_translates_every_text(self):
        for language in languages():
            with self.subTest(language=language):
                po = os.path.join(PO_DIR, language + ".po")
                # Format strings, headers and the rest as msgfmt checks them.
                result = run("msgfmt", "--check", "--statistics", "-o", os.devnull, po)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotRegex(result.stderr, r"fuzzy|untranslated|warning", result.stderr)
                # Every text of the template, and no other.
                result = run("msgcmp", po, POT)
                self.assertEqual(result.returncode, 0, result.stderr)
                result = run("msgattrib", "--only-obsolete", po)
                self.assertEqual(result.stdout, "", "texts the sources no longer have")


if __name__ == "__main__":
    unittest.main()
