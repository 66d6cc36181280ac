#!/usr/bin/python3
"""sondix-report's progress line: on a terminal (a pseudo-terminal here) standard error shows the
rows read and then that it writes, rewritten in place and cleared at the end, an error message
after it on a clean line; on a pipe, not a byte of it."""
import os
import pty
import subprocess
import sys
import tempfile

from checks import check, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
ROWS = 3000
ERASE = "\x1b[K"  # the rest of the line
CLEAR = "\r" + ERASE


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
    # Each state of the line: what follows a carriage return, the erasing aside.
    lines = [line.replace(ERASE, "") for line in seen.split("\r")]
    lines = [line for line in lines if line]
    check(lines and lines[0].startswith("sondix-report: ") and "rows read" in lines[0],
          f"the first progress line reads {lines[:1]!r}")
    check(f"sondix-report: {ROWS} rows read, writing" in lines,
          f"no line for the writing after all {ROWS} rows: {lines!r}")
    check(all("\n" not in line for line in lines), f"the progress line broke: {seen!r}")
    # Cleared at the end, and nothing else on the terminal: what a pipe gets.
    check(seen.endswith(CLEAR), f"the line is not cleared at the end: {seen[-80:]!r}")
    check(piped.stderr == "", f"standard error on a pipe: {piped.stderr!r}")

    # A failure's message starts on a clean line.
    blocked = os.path.join(tmp, "no-such-folder", "informe.html")
    status, _, seen = on_terminal(REPORT, "--html", blocked, "--registro",
                                  os.path.join(tmp, "registro"), db)
    check(status != 0, "writing into a missing folder succeeded")
    before, _, after = seen.partition("sondix-report: Cannot write")
    check(after and (before == "" or before.endswith(CLEAR)),
          f"the error message is not on a clean line: {seen!r}")

finish("progress line")
