"""Every option of every command in both its --help and its man page, with the same value name.

The help is the command's own (Qt's parser prints its option table); the page is read as groff
renders it, so a roff slip that hides an option fails too. An option added to a command and not to
its page, or left on a page after it went from the command, fails here.

Usage: man_pages.py MAN_FOLDER COMMAND_PATH...  (each page of MAN_FOLDER is NAME.SECTION, its
command the path whose file name is NAME)
"""
import os
import re
import subprocess
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)

# "--espera, --timeout <SECONDS>" in the help; "--espera SECONDS, --timeout SECONDS" on a page.
OPTION = re.compile(r"(--?[A-Za-z][\w-]*)(?:[ =]<?([A-Z][A-Z_]*)>?)?(?!\w)")


def options_of(tags):
    """{name: value name or None} of option tags, a value given once applying to every name."""
    found = {}
    for tag in tags:
        parts = OPTION.findall(tag)
        value = next((v for _, v in reversed(parts) if v), None)
        for name, _ in parts:
            found[name] = value
    return found


def help_options(command):
    """The option column of the command's --help: lines of two spaces, then a dash."""
    result = subprocess.run([command, "--help"], capture_output=True, text=True, timeout=120,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    check(result.returncode == 0, f"{command} --help ended with {result.returncode}")
    lines = result.stdout.splitlines()
    check("Options:" in lines, f"{command} --help lists no options:\n{result.stdout}")
    tags = [re.split(r"\s{2,}", line.strip())[0] for line in lines
            if re.match(r"  -", line)]
    return options_of(tags)


def page_options(page):
    """The tags of the page's OPTIONS section as groff renders them in plain text."""
    rendered = subprocess.run(
        ["groff", "-t", "-man", "-Tascii", "-rLL=200n", "-P-cbou", "-ww", page],
        capture_output=True, text=True, timeout=120)
    check(rendered.returncode == 0 and not rendered.stderr,
          f"groff on {page}: {rendered.returncode} {rendered.stderr}")
    section, tags = None, []
    for line in rendered.stdout.splitlines():
        if re.match(r"[A-Z]", line):
            section = line.strip()
        elif section == "OPTIONS" and re.match(r" {7}-", line):
            tags.append(re.split(r"\s{2,}", line.strip())[0])
    check(tags, f"{page} has no OPTIONS section with options")
    return options_of(tags)


def main():
    folder, commands = sys.argv[1], sys.argv[2:]
    by_name = {os.path.basename(c): c for c in commands}
    pages = sorted(p for p in os.listdir(folder) if re.fullmatch(r"[\w-]+\.\d", p))
    check({p.rsplit(".", 1)[0] for p in pages} == set(by_name),
          f"pages {pages} and commands {sorted(by_name)} do not match")
    for page in pages:
        name = page.rsplit(".", 1)[0]
        if name not in by_name:
            continue
        in_help = help_options(by_name[name])
        on_page = page_options(os.path.join(folder, page))
        for option in sorted(set(in_help) | set(on_page)):
            check(option in on_page, f"{name}: {option} is in --help but not in {page}")
            check(option in in_help, f"{name}: {option} is in {page} but not in --help")
            if option in on_page and option in in_help:
                check(in_help[option] == on_page[option],
                      f"{name}: {option} takes {in_help[option]} in --help, "
                      f"{on_page[option]} in {page}")
        print(f"{name}: {len(in_help)} options checked")
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


main()
