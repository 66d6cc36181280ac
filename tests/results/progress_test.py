#!/usr/bin/python3
"""sondix-report's progress line: on a terminal (a pseudo-terminal here) standard error shows the
rows read and what is being written, rewritten in place and cleared at the end, an error message
after it on a clean line; on a pipe, not a byte of it."""
import os
import pty
import subprocess
import sys
import tempfile

from checks import check, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
ROWS = 3000
CLEAR = "\r\x1b[K"


def on_terminal(*args):
    """Runs the command with standard error on a pseudo-terminal: its exit status, standard
    output and all that reached the terminal."""
    primary, secondary = pty.openpty()
    child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=secondary)
    os.close(secondary)
    seen = b""
    while True:
        try:
            chunk = os.read(primary, 65536)
        except OSError:  # the child closed the terminal's last open end
            break
        if not chunk:
            break
        seen += chunk
    os.close(primary)
    out = child.stdout.read()
    child.stdout.close()
    return child.wait(timeout=600), out, seen.decode()


with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "DBEncuesta.mdb")
    run(FIXTURE, db, str(ROWS), "9")
    outputs = ["--html", os.path.join(tmp, "informe.html"), "--xlsx",
               os.path.join(tmp, "respuestas.xlsx"), "--registro", os.path.join(tmp, "registro")]

    piped = run(REPORT, *outputs, db)
    check("rows read" not in piped.stderr and "\x1b" not in piped.stderr and
          "\r" not in piped.stderr, f"a pipe got the progress line: {piped.stderr!r}")

    status, out, seen = on_terminal(REPORT, *outputs, db)
    check(status == 0, f"on a terminal sondix-report exited {status}: {seen!r}")
    check(out.decode() == piped.stdout, "standard output differs on a terminal")
    lines = [line for line in seen.split(CLEAR) if line]
    check(lines and lines[0].startswith("sondix-report: ") and "rows read" in lines[0],
          f"the first progress line reads {lines[:1]!r}")
    for step in ("counting", "writing the page", "writing the workbook"):
        check(f"sondix-report: {ROWS} rows read, {step}" in lines,
              f"no {step!r} step after all {ROWS} rows: {lines!r}")
    check(all("\n" not in line for line in lines), f"the progress line broke: {seen!r}")
    check(seen.endswith(CLEAR), f"the line is not cleared at the end: {seen[-80:]!r}")
    # What the command says after it, beyond the line, is what a pipe gets.
    check(seen.replace("\r\n", "\n").split(CLEAR)[-1] == "" and
          piped.stderr == "", f"more than the line on the terminal: {seen[-200:]!r}")

    # A failure's message starts on a clean line.
    blocked = os.path.join(tmp, "no-such-folder", "informe.html")
    status, _, seen = on_terminal(REPORT, "--html", blocked, "--registro",
                                  os.path.join(tmp, "registro"), db)
    check(status != 0, "writing into a missing folder succeeded")
    check("Cannot write" in seen and "\x1b[K" not in seen.split("Cannot write")[-1],
          f"the error message is not after the cleared line: {seen!r}")

finish("progress line")
