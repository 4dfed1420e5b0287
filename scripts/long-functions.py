#!/usr/bin/env python3
"""Lists the product's functions longer than N lines (default 150), longest first, as "lines file:line".

It reads the sources as clang-format lays them out: a definition opens on a line ending in "{" at an
indent of 0 or 4 and closes at the first "}" at that same indent.
Usage: python3 scripts/long-functions.py [N]
"""
import os
import re
import sys

PRODUCT = "app backoffice devices fiscal orders platform printing program sale tef".split()
NOT_A_FUNCTION = re.compile(
    r"^\s*(namespace|struct|class|enum|union|extern|typedef)\b|=\s*\{$"
    r"|^\s*(if|for|while|switch|else|do|try|catch)\b|^\s*[{}]")


def indent_of(line):
    return len(line) - len(line.lstrip())


def definitions(lines):
    for i, line in enumerate(lines):
        if not line.rstrip().endswith("{") or NOT_A_FUNCTION.search(line):
            continue
        start = i
        # a signature wrapped over several lines: its first line sets the indent
        while start > 0 and indent_of(lines[start]) > 4 and lines[start - 1].strip() and \
                not lines[start - 1].rstrip().endswith((";", "{", "}")):
            start -= 1
        indent = indent_of(lines[start])
        if indent > 4 or NOT_A_FUNCTION.search(lines[start]):
            continue
        if not any("(" in lines[j] for j in range(max(0, start - 4), i + 1)):
            continue
        close = " " * indent + "}"
        for j in range(i + 1, len(lines)):
            end = lines[j].rstrip()
            if end in (close, close + ";") or lines[j].startswith(close + ")"):
                yield start + 1, j - start + 1
                break


def main():
    limit = int(sys.argv[1]) if len(sys.argv) > 1 else 150
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = []
    for folder in PRODUCT:
        for path, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                full = os.path.join(path, name)
                with open(full, encoding="utf-8", errors="replace") as f:
                    lines = f.read().split("\n")
                for line, size in definitions(lines):
                    if size > limit:
                        found.append((size, os.path.relpath(full, root), line))
    for size, path, line in sorted(found, reverse=True):
        print(f"{size} {path}:{line}")


if __name__ == "__main__":
    main()
