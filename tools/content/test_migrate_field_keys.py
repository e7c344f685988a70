#!/usr/bin/env python3
"""Tests migrate_field_keys.py on a small fixture tree: keys lose their prefix with the text
around them kept, generators follow, a second run changes nothing, and the files it must not
rewrite are named and left as they were."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parent / "migrate_field_keys.py"

TEMPLATE = """{
 "name": "Crate",
 "components": [
  { "type": "Bonus",   "m_radius" : 2.5, "enabled": false,
    "m_rows": [ { "m_id": "a", "label": "m_radius" } ] },
  { "type": "MobileNotificationManager", "m_enabled": true }
 ]
}
"""
MIGRATED = """{
 "name": "Crate",
 "components": [
  { "type": "Bonus",   "radius" : 2.5, "enabled": false,
    "rows": [ { "id": "a", "label": "m_radius" } ] },
  { "type": "MobileNotificationManager", "notificationsEnabled": true }
 ]
}
"""
GENERATOR = 'def crate():\n    return {"type": "Bonus", "m_radius": 2.5, \'m_rows\': [], "name": "m_"}\n'
GENERATED = 'def crate():\n    return {"type": "Bonus", "radius": 2.5, \'rows\': [], "name": "m_"}\n'


def run(root, *args):
    p = subprocess.run([sys.executable, str(TOOL), "--root", str(root), *args], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


class MigrateTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = Path(self.tmp.name)
        (self.root / "content" / "templates" / "fx").mkdir(parents=True)
        (self.root / "tools" / "fx").mkdir(parents=True)

    def tearDown(self):
        self.tmp.cleanup()

    def put(self, rel, text):
        (self.root / rel).write_text(text, encoding="utf-8")

    def read(self, rel):
        return (self.root / rel).read_text(encoding="utf-8")

    def test_rewrites_keys_and_generators_once(self):
        self.put("content/templates/fx/crate.json", TEMPLATE)
        self.put("tools/fx/make_crate.py", GENERATOR)
        self.assertEqual(run(self.root, "--check")[0], 1)
        self.assertEqual(self.read("content/templates/fx/crate.json"), TEMPLATE, "--check writes nothing")
        code, out = run(self.root)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.read("content/templates/fx/crate.json"), MIGRATED)
        self.assertEqual(self.read("tools/fx/make_crate.py"), GENERATED)
        self.assertEqual(run(self.root, "--check"), (0, "0 file(s) has old keys, 0 refused\n"))
        code, out = run(self.root)
        self.assertIn("0 file(s) rewritten", out)

    def test_refuses_files_it_cannot_rewrite_and_keeps_them(self):
        cases = {
            "both.json": ('{"components": [{"type": "Bonus", "m_radius": 1, "radius": 2}]}', "both the old and the new key"),
            "switch.json": ('{"components": [{"type": "Bonus", "m_enabled": true}]}', "component's own 'notificationsEnabled'"),
            "type.json": ('{"components": [{"type": "Bonus", "m_type": "x"}]}', "component's own 'type'"),
            "broken.json": ('{"components": [{"type": "Bonus", "m_radius": }]}', "does not parse"),
        }
        for name, (text, _) in cases.items():
            self.put("content/templates/fx/" + name, text)
        self.put("content/templates/fx/crate.json", TEMPLATE)
        code, out = run(self.root)
        self.assertEqual(code, 1)
        for name, (text, reason) in cases.items():
            self.assertIn("fx/%s: " % name, out)
            self.assertIn(reason, out.split("fx/%s: " % name)[1].splitlines()[0])
            self.assertEqual(self.read("content/templates/fx/" + name), text)
        self.assertEqual(self.read("content/templates/fx/crate.json"), MIGRATED, "the others are still rewritten")


if __name__ == "__main__":
    unittest.main()
