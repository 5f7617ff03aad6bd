#!/usr/bin/env python3
"""Lists the functions of the game code that take more parameters than a limit (8 unless given).

Reads the signatures Universal Ctags finds (declarations and definitions) in the game folders and
counts the top-level commas of each parameter list. Exits 1 when a function is over the limit, so it
can serve as a check. Usage: scripts/wide-calls.py [LIMIT] [FOLDER...]
"""
import json
import subprocess
import sys
from pathlib import Path

GAME_FOLDERS = ["shell", "graphics", "sound", "player", "world", "frontend", "effects", "app"]


def count_parameters(signature):
    inner = signature.strip()
    if inner.startswith("("):
        depth, end = 0, len(inner)
        for i, c in enumerate(inner):
            if c in "(<[{":
                depth += 1
            elif c in ")>]}":
                depth -= 1
                if depth == 0:
                    end = i
                    break
        inner = inner[1:end]
    inner = inner.strip()
    if inner in ("", "void"):
        return 0
    depth, count = 0, 1
    for c in inner:
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        elif c == "," and depth == 0:
            count += 1
    return count


def main():
    args = sys.argv[1:]
    limit = int(args.pop(0)) if args and args[0].isdigit() else 8
    folders = args or GAME_FOLDERS
    root = Path(__file__).resolve().parent.parent
    try:
        tags = subprocess.run(
            ["ctags", "-R", "--output-format=json", "--languages=C++", "--kinds-C++=+p",
             "--fields=+nSK", "-f", "-"] + folders,
            cwd=root, capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as failure:
        # Only Universal Ctags writes JSON; an older ctags fails here rather than passing silently.
        print(f"wide-calls: Universal Ctags (package universal-ctags) is needed: {failure}", file=sys.stderr)
        return 2
    wide = {}
    for line in tags.splitlines():
        tag = json.loads(line)
        if tag.get("kind") not in ("function", "prototype") or "signature" not in tag:
            continue
        count = count_parameters(tag["signature"])
        if count > limit:
            scope = tag.get("scope")
            name = f"{scope}::{tag['name']}" if scope else tag["name"]
            wide.setdefault(name, (count, f"{tag['path']}:{tag['line']}"))
    for name, (count, where) in sorted(wide.items(), key=lambda item: (-item[1][0], item[0])):
        print(f"{count:3d}  {name}  {where}")
    return 1 if wide else 0


if __name__ == "__main__":
    sys.exit(main())
