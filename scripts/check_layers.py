#!/usr/bin/env python3
"""Checks that includes between the folders of src/ point one way: each folder may include only
itself and the folders of lower layers; and that the folders below app/ that have left the window
to its adapters keep out of it. Prints every line that breaks a rule."""
import pathlib
import re
import sys

# Bottom first. Folders in one layer do not include each other.
LAYERS = [
    ["base"],                 # bytes, fixed-size texts, Windows-1250, the clock, PC files
    ["records"],              # on-disk and on-wire records: offsets in one place
    ["model", "emu"],         # shared state, Form model, Ui port; the recorder emulator
    ["link"],                 # packets on the wire, buffer and sector transfers; the Driver port
    ["fat", "media", "backends"],
    ["disk", "exchange"],
    ["app"],                  # the Session and the shell
    ["folder"],               # the card served as a folder (FUSE), on the Session's link
    ["cli", "gui"],           # the front ends
]
# Folders below app/ that leave the window to the adapters of app/: they include none of the
# window's headers, name no control and take Core, not Env. A folder joins once it is clean.
WINDOW_FREE = ["base", "records", "emu", "backends", "link", "media", "disk"]
WINDOW_HEADERS = ("model/ui.h", "model/form_model.h", "model/controls.h")
WINDOW_WORDS = re.compile(r"\bctl::|\bEnv\b")

RANK = {folder: rank for rank, layer in enumerate(LAYERS) for folder in layer}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def window_use(where: str, folder: str, line: str) -> list:
    code = line.split("//", 1)[0]
    if any(f'"{header}"' in code for header in WINDOW_HEADERS) or WINDOW_WORDS.search(code):
        return [f"{where}: {folder} reaches the window: {line.strip()}"]
    return []


def main(src: pathlib.Path) -> int:
    bad = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in RANK:
            bad.append(f"{path}: folder {folder} has no layer")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if folder in WINDOW_FREE:
                bad += window_use(f"{path}:{number}", folder, line)
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if target == folder:
                continue
            if target not in RANK or RANK[target] >= RANK[folder]:
                bad.append(f"{path}:{number}: {folder} includes {target}")
    for line in bad:
        print(line)
    print(f"layers: {len(bad)} lines against the rules")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")))
