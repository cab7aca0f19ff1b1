#!/usr/bin/env python3
"""Checks that every part includes only the parts below it.

The program's parts (app/<part>) and the imaging library's folders (imaging/src/<folder>) each
have an ordered list; a file may include headers of its own folder and of the folders its rule
names, and nothing else of the tree. Prints each include that breaks a rule and exits 1.
"""
import pathlib
import re
import sys

# What each folder may include besides itself.
APP_RULES = {
    "settings": set(),
    "capture": set(),
    "net": set(),
    "broadcast": {"capture"},
    "server": {"broadcast", "capture", "net"},
    "publishing": {"broadcast", "capture", "net"},
    "shell": {"publishing", "server", "broadcast", "capture", "net", "settings"},
}
IMAGING_RULES = {
    "core": set(),
    "codecs": {"core"},
    "metafile": {"core", "codecs"},
    "graphics": {"core", "codecs", "metafile"},
    "objects": {"core", "codecs", "metafile", "graphics"},
    "control": {"core", "codecs", "metafile", "graphics", "objects"},
    "com": {"core", "codecs", "metafile", "graphics", "objects", "control"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def check(root, rules, folder_of_include):
    problems = []
    for folder in rules:
        directory = root / folder
        if not directory.is_dir():
            problems.append(f"{directory}: listed but missing")
            continue
        for path in sorted(directory.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for header in INCLUDE.findall(path.read_text(encoding="utf-8")):
                other = folder_of_include(header, directory)
                if other is None or other == folder:
                    continue
                if other not in rules[folder]:
                    problems.append(f"{path}: includes {header} ({folder} may not use {other})")
    for directory in sorted(p for p in root.iterdir() if p.is_dir()):
        if directory.name not in rules and any(directory.glob("*.cpp")):
            problems.append(f"{directory}: a folder without a rule")
    return problems


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    app = top / "app"
    imaging = top / "imaging" / "src"

    def app_folder(header, directory):
        first = header.split("/")[0]
        if "/" in header and first in APP_RULES:
            return first
        # A plain name is a header beside the including file (the shell's own style).
        return directory.name if (directory / header).exists() else None

    def imaging_folder(header, directory):
        first = header.split("/")[0]
        return first if "/" in header and first in IMAGING_RULES else None

    problems = check(app, APP_RULES, app_folder) + check(imaging, IMAGING_RULES, imaging_folder)
    for line in problems:
        print(line)
    if problems:
        return 1
    print("layering: every include goes to a part below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
