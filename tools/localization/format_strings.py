#!/usr/bin/env python3
"""Rewrites the string files in content/Localizations/ in their one house form: keys sorted,
one entry per line. Run it after editing a file by hand.

--check only reports, with exit status 1, files that differ from that form and every fault
between the languages: a repeated key, a key English has that another file lacks or one it
has that English lacks, an empty text, a placeholder ({0}, {1}, ...) or a rich-text tag
(<size=...>, <color=...>, <sprite name="...">, <link>) that a translation drops or adds,
and a plural family (key.one, key.other) without its "other" form.
--dir DIR reads the files of DIR instead (the tests check small fixtures this way)."""
import argparse
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2] / "content" / "Localizations"
REFERENCE = "English.json"
PLACEHOLDER = re.compile(r"\{[0-9]+\}")
TAG = re.compile(r"<(/?)(size|color|sprite|link|b|i)\b[^>]*>")


def render(entries):
    lines = [json.dumps({"key": k, "value": v}, ensure_ascii=False) for k, v in entries]
    return '{"strings": [\n' + ",\n".join(lines) + "\n]}\n"


def read(path, problems):
    text = path.read_text(encoding="utf-8")
    try:
        doc = json.loads(text)
        entries = doc["strings"]
        pairs = [(e["key"], e["value"]) for e in entries]
    except (ValueError, KeyError, TypeError) as e:
        problems.append(f"{path.name}: not a string file ({e})")
        return text, None
    seen = {}
    for key, value in pairs:
        if not isinstance(key, str) or not isinstance(value, str):
            problems.append(f"{path.name}: the key {key!r} must have a text value")
            continue
        if key in seen:
            problems.append(f"{path.name}: the key {key!r} is repeated")
        seen[key] = value
    return text, seen


def markup(value):
    """The placeholders and the tags of a text, as sorted lists (their order may change)."""
    tags = sorted(m.group(1) + m.group(2) + ("" if m.group(2) != "sprite" else m.group(0)) for m in TAG.finditer(value))
    return sorted(PLACEHOLDER.findall(value)), tags


def compare(name, strings, reference, problems):
    for key in sorted(set(reference) - set(strings)):
        problems.append(f"{name}: the key {key!r} is missing")
    for key in sorted(set(strings) - set(reference)):
        problems.append(f"{name}: the key {key!r} is not in {REFERENCE}")
    for key in sorted(set(strings) & set(reference)):
        value = strings[key]
        if not value.strip():
            problems.append(f"{name}: the text of {key!r} is empty")
            continue
        want_places, want_tags = markup(reference[key])
        places, tags = markup(value)
        if places != want_places:
            problems.append(f"{name}: {key!r} has the placeholders {places}, {REFERENCE} {want_places}")
        if tags != want_tags:
            problems.append(f"{name}: {key!r} has the tags {tags}, {REFERENCE} {want_tags}")


def plural_families(name, strings, problems):
    for key in sorted(strings):
        if key.endswith(".one") and key[:-4] + ".other" not in strings:
            problems.append(f"{name}: the plural {key!r} has no {key[:-4] + '.other'!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="report only, exit 1 on a problem")
    parser.add_argument("--dir", type=Path, default=ROOT, help="folder of the string files")
    args = parser.parse_args()
    problems = []
    files = {}
    for path in sorted(args.dir.glob("*.json")):
        text, strings = read(path, problems)
        if strings is None:
            continue
        files[path.name] = strings
        out = render(sorted(strings.items()))
        if out != text:
            if args.check:
                problems.append(f"{path.name}: not in the house form (run tools/localization/format_strings.py)")
            else:
                path.write_text(out, encoding="utf-8")
    if args.check:
        reference = files.get(REFERENCE)
        if reference is None:
            problems.append(f"{args.dir}: no readable {REFERENCE}")
        else:
            for name, strings in files.items():
                plural_families(name, strings, problems)
                if name != REFERENCE:
                    compare(name, strings, reference, problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
