#!/usr/bin/env python3
"""Tests format_strings.py --check on small fixture folders: the real files pass, and each
kind of fault between the languages is reported with its file and key."""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parent / "format_strings.py"

ENGLISH = {
    "hud.lap": "LAP {0}",
    "menu.claim": '<sprite name="gift"> CLAIM!',
    "rank.one": "{0} RANK",
    "rank.other": "{0} RANKS",
    "tip": "Upgrade in the <color=#ffd23f>Garage</color>.",
}
FRENCH = {
    "hud.lap": "TOUR {0}",
    "menu.claim": '<sprite name="gift"> RÉCUPÈRE !',
    "rank.one": "{0} RANG",
    "rank.other": "{0} RANGS",
    "tip": "Améliore au <color=#ffd23f>Garage</color>.",
}


def write(folder, name, strings, house=True):
    entries = sorted(strings.items()) if house else list(reversed(sorted(strings.items())))
    lines = [json.dumps({"key": k, "value": v}, ensure_ascii=False) for k, v in entries]
    (folder / name).write_text('{"strings": [\n' + ",\n".join(lines) + "\n]}\n", encoding="utf-8")


def check(folder):
    run = subprocess.run([sys.executable, str(TOOL), "--check", "--dir", str(folder)], capture_output=True, text=True)
    return run.returncode, run.stdout


class CheckTest(unittest.TestCase):
    def test_the_real_files_pass(self):
        run = subprocess.run([sys.executable, str(TOOL), "--check"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout)

    def test_each_fault_is_named(self):
        cases = [
            ("a matching pair passes", {}, None, 0, ""),
            ("a missing key", {"drop": "tip"}, None, 1, "French.json: the key 'tip' is missing"),
            ("a key English lacks", {"set": ("extra", "EN PLUS")}, None, 1,
             "French.json: the key 'extra' is not in English.json"),
            ("a dropped placeholder", {"set": ("hud.lap", "TOUR")}, None, 1,
             "French.json: 'hud.lap' has the placeholders [], English.json ['{0}']"),
            ("a dropped colour tag", {"set": ("tip", "Améliore au Garage.")}, None, 1, "French.json: 'tip' has the tags"),
            ("another sprite", {"set": ("menu.claim", '<sprite name="bolt"> RÉCUPÈRE !')}, None, 1,
             "French.json: 'menu.claim' has the tags"),
            ("an empty text", {"set": ("hud.lap", " ")}, None, 1, "French.json: the text of 'hud.lap' is empty"),
            ("a plural without its other form", {"drop": "rank.other"}, {"drop": "rank.other"}, 1,
             "the plural 'rank.one' has no 'rank.other'"),
            ("a file out of the house form", {"unsorted": True}, None, 1, "French.json: not in the house form"),
        ]
        for what, french_change, english_change, want_rc, want_text in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                folder = Path(tmp)
                english, french = dict(ENGLISH), dict(FRENCH)
                for strings, change in ((english, english_change), (french, french_change)):
                    change = change or {}
                    if "drop" in change:
                        del strings[change["drop"]]
                    if "set" in change:
                        strings[change["set"][0]] = change["set"][1]
                write(folder, "English.json", english)
                write(folder, "French.json", french, house=not (french_change or {}).get("unsorted"))
                rc, out = check(folder)
                self.assertEqual(rc, want_rc, out)
                self.assertIn(want_text, out)

    def test_a_broken_file_is_reported_not_raised(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = Path(tmp)
            write(folder, "English.json", ENGLISH)
            (folder / "French.json").write_text('{"strings": [ {"key": "hud.lap"', encoding="utf-8")
            rc, out = check(folder)
            self.assertEqual(rc, 1)
            self.assertIn("French.json: not a string file", out)


if __name__ == "__main__":
    unittest.main()
