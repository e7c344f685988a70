#!/usr/bin/env python3
"""Rewrites the string files in content/Localizations/ in their one house form: keys sorted,
one entry per line. Run it after editing a file by hand; --check only reports files that
differ from that form (and repeated keys), with exit status 1."""
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2] / "content" / "Localizations"


def render(entries):
    lines = [json.dumps({"key": k, "value": v}, ensure_ascii=False) for k, v in entries]
    return '{"strings": [\n' + ",\n".join(lines) + "\n]}\n"


def main():
    check = "--check" in sys.argv[1:]
    bad = 0
    for path in sorted(ROOT.glob("*.json")):
        text = path.read_text(encoding="utf-8")
        doc = json.loads(text)
        seen = {}
        for e in doc["strings"]:
            if e["key"] in seen:
                print(f"{path.name}: the key {e['key']!r} is repeated")
                bad = 1
            seen[e["key"]] = e["value"]
        out = render(sorted(seen.items()))
        if out != text:
            if check:
                print(f"{path.name}: not in the house form (run tools/localization/format_strings.py)")
                bad = 1
            else:
                path.write_text(out, encoding="utf-8")
    return bad


if __name__ == "__main__":
    sys.exit(main())
