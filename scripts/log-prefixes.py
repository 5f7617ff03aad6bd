#!/usr/bin/env python3
"""Lists log lines whose hand-typed "Class::Method - " prefix is not the function they sit in.

Usage: scripts/log-prefixes.py [--quoted FILE] [paths...]
A line whose whole prefix-and-callee text appears in FILE (a text of kept failure lines) is reported
as kept, not wrong. Prints "file:line: wrote X, in Y" per wrong prefix and the count at the end.
"""
import os
import re
import sys

GAME_DIRS = ["shell", "graphics", "sound", "player", "world", "frontend", "effects", "app"]
PREFIX = re.compile(r'"((?:[A-Za-z_]\w*::)*[A-Za-z_]\w*)( - |: )')
# A definition begins at the left margin (or one indent inside a class body in a header).
DEFN = re.compile(r'^(?:[\w:<>,\*&\[\]]+[ \*&]+)*?((?:[A-Za-z_]\w*(?:<[^>]*>)?::)*~?[A-Za-z_]\w*)\s*\(')
CLASS = re.compile(r'^(?:class|struct)\s+(\w+)\b[^;]*$')
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "static_assert", "decltype", "defined"}


def strip_comment(line):
    out, in_str, i = [], False, 0
    while i < len(line):
        c = line[i]
        if in_str:
            if c == "\\":
                out.append(line[i:i + 2])
                i += 2
                continue
            if c == '"':
                in_str = False
        elif c == '"':
            in_str = True
        elif line.startswith("//", i):
            break
        out.append(c)
        i += 1
    return "".join(out)


def functions(lines):
    """Yields (line index, enclosing function name or None) for every line."""
    current = None
    cls = None
    for i, raw in enumerate(lines):
        line = strip_comment(raw)
        m_cls = CLASS.match(line)
        if m_cls and "(" not in line:
            cls = m_cls.group(1)
        elif line.startswith("};"):
            cls = None
        indent = len(line) - len(line.lstrip(" "))
        body = line.strip()
        m = DEFN.match(body)
        if m and (indent == 0 or (cls and indent == 2)) and not body.startswith(("#", "return", "}")):
            name = m.group(1)
            last = name.split("::")[-1]
            if last not in KEYWORDS and not body.endswith(";") and not re.search(r"=\s*$", body):
                name = re.sub(r"<[^>]*>", "", name)
                if "::" not in name and cls and indent == 2:
                    name = cls + "::" + name
                current = name
        yield i, current


def quoted_lines(path):
    if not path:
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def main():
    args = sys.argv[1:]
    quoted = ""
    if args[:1] == ["--quoted"]:
        quoted = quoted_lines(args[1])
        args = args[2:]
    roots = args or GAME_DIRS
    files = []
    for root in roots:
        if os.path.isfile(root):
            files.append(root)
            continue
        for d, _, names in os.walk(root):
            files += [os.path.join(d, n) for n in names if n.endswith((".cpp", ".h"))]
    wrong = kept = 0
    for path in sorted(files):
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        for i, func in functions(lines):
            code = strip_comment(lines[i])
            if "TRACE_METHOD" in code:
                continue
            for m in PREFIX.finditer(code):
                written = m.group(1)
                if "::" not in written and (func is None or written != func.split("::")[-1]):
                    continue  # a plain word before " - ", not a function name
                if func is None:
                    continue
                if written == func:
                    continue
                literal = code[m.start() + 1:]
                literal = literal[:literal.find('"')] if '"' in literal else literal
                if quoted and literal in quoted:
                    kept += 1
                    continue
                wrong += 1
                print(f"{path}:{i + 1}: wrote {written}, in {func}")
    print(f"{wrong} wrong prefixes ({kept} kept as quoted failure lines)")


if __name__ == "__main__":
    main()
