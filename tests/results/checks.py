"""What the results tests written in Python share: failures gathered as they are found and
reported together at the end, and programs run with their exit status checked."""
import subprocess
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*args, expect=0, **kwargs):
    """Runs a program, its output as text unless text=False; ends the test when it exits other
    than expected."""
    kwargs.setdefault("text", True)
    result = subprocess.run(args, capture_output=True, **kwargs)
    if result.returncode != expect:
        sys.exit(f"{args[0]} exited {result.returncode}, not {expect}: {result.stderr[-2000:]}")
    return result


def finish(what):
    """Prints every failure and what was checked, and ends with the test's status."""
    for failure in failures:
        print("FAIL:", failure)
    print(f"{what}:", "ok" if not failures else f"{len(failures)} failures")
    sys.exit(1 if failures else 0)
