#!/usr/bin/env python3
"""The shell blocks of the guides, so that a test runs each command as the guide writes it.

A guide marks each fenced shell block with where it is run: ```sh run=tools (by docs_commands,
with the tools of a build), ```sh run=package (by the package test, on the installed package)
or ```sh run=check (lines scripts/check.sh runs as written).

  guide_blocks.py check GUIDE...        every shell block is marked, every run=check line is in
                                        scripts/check.sh, and every command of a quick guide (the
                                        package's, in packaging/doc/) is one that a run=package
                                        block of docs/ runs; names what is wrong, exit status 1
  guide_blocks.py blocks TAG GUIDE...   the blocks marked TAG, in order, each ended by a NUL byte
"""
import os
import re
import sys

FENCE = re.compile(r"^(\s*)```(.*)$")
SHELLS = {"sh", "bash", "shell", "console"}
TAGS = {"tools", "package", "check"}


def blocks(path):
    """(line number, info string, text) of each fenced block, its indentation removed."""
    found, lines = [], open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        indent, info, start, body = opening.group(1), opening.group(2).strip(), i + 1, []
        i += 1
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        if i == len(lines):
            raise SystemExit(f"{path}:{start}: a fenced block is never closed")
        found.append((start, info, "\n".join(body) + "\n"))
        i += 1
    return found


def tag(info):
    words = info.split()
    if not words or words[0] not in SHELLS:
        return None
    marks = [w[len("run="):] for w in words[1:] if w.startswith("run=")]
    return marks[0] if marks else ""


def commands(text):
    """The command lines of a block, comments and blank lines left out."""
    return [c for c in (line.split("#")[0].strip() for line in text.split("\n")) if c]


def check(guides):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    check_sh = [c.strip() for c in open(os.path.join(root, "scripts", "check.sh"),
                                        encoding="utf-8").read().split("\n")]
    quick = lambda guide: os.path.basename(os.path.dirname(os.path.abspath(guide))) == "doc"
    packaged = {c for guide in guides if not quick(guide)
                for _, info, text in blocks(guide) if tag(info) == "package"
                for c in commands(text)}
    problems = []
    for guide in guides:
        for line, info, text in blocks(guide):
            mark = tag(info)
            if mark is None:
                continue
            if mark not in TAGS:
                problems.append(f"{guide}:{line}: a shell block not marked run=tools, run=package "
                                "or run=check")
            for command in commands(text):
                if mark == "check" and command not in check_sh:
                    problems.append(f"{guide}:{line}: scripts/check.sh does not run '{command}'")
                if quick(guide) and command not in packaged:
                    problems.append(f"{guide}:{line}: no run=package block of the guides runs "
                                    f"'{command}'")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "check":
        return check(argv[1:])
    if len(argv) >= 3 and argv[0] == "blocks":
        for guide in argv[2:]:
            for _, info, text in blocks(guide):
                if tag(info) == argv[1]:
                    sys.stdout.write(text + "\0")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
