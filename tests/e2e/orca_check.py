#!/usr/bin/python3
"""What Orca said while a respondent went through the survey by keyboard, against what it had
to say: the survey's title as the window's name, the information page, every page's heading,
every radio question, every option the row stores as chosen (read as selected when it was
chosen), both comment prompts and the thanks page.
    orca_check.py <orca debug log> <spoken_questionnaire's lines> <station database>
Exits 1 with everything that was never said.
"""
import re
import sqlite3
import sys

SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:\{|$)")


def said(log):
    lines = []
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = SPEECH.search(line)
            if m:
                lines.append(m.group(1).strip())
    return lines


def main():
    speech = said(sys.argv[1])
    pages, questions, options, comments = [], [], {}, []
    with open(sys.argv[2], encoding="utf-8") as f:
        for line in f:
            kind, *fields = line.rstrip("\n").split("\t")
            if kind == "page":
                pages.append(fields[1])
            elif kind == "question":
                questions.append((fields[0], fields[1]))
            elif kind == "option":
                options[(fields[0], int(fields[1]))] = fields[2]
            elif kind == "comment":
                comments.append(fields[1])
    db = sqlite3.connect("file:%s?mode=ro" % sys.argv[3], uri=True)
    cursor = db.execute("SELECT * FROM tbl_app_datos")
    names = [d[0] for d in cursor.description]
    row = dict(zip(names, cursor.fetchone()))

    def spoken(text):
        # Alone, as a notice, or as the name of a panel, a heading or a text box.
        said = re.compile(r"(notification )?%s( panel| text| heading level \d)?\.?" %
                          re.escape(text))
        return any(said.fullmatch(s) for s in speech)

    def chosen(text):
        # The option is read with its state as the focus reaches it, and "selected" follows
        # once Space has chosen it (after the key's own name); when the focus is read after
        # the choice, the state read with it is "selected radio button".
        for i, s in enumerate(speech):
            if s.rstrip(".") == text and any(
                    t in ("selected", "selected radio button") for t in speech[i + 1:i + 4]):
                return True
        return False

    missing = []
    for text in ["Encuesta de satisfacción del empleado", "INFORMACION GENERAL",
                 "¡Gracias por su participación!"] + pages + comments:
        if not spoken(text):
            missing.append("never said: " + text)
    for key, text in questions:
        if not spoken(text):
            missing.append("question never said: " + text)
        value = row[key]
        if (key, value) not in options:
            missing.append("the row stores %s=%s, no option of it" % (key, value))
        elif not chosen(options[(key, value)]):
            missing.append("chosen option never said as selected: " + options[(key, value)])
    if missing:
        print("FAILED: %d things Orca never said, such as:\n  %s" %
              (len(missing), "\n  ".join(missing[:15])))
        print("Orca said (last 30):\n  " + "\n  ".join(speech[-30:]))
        sys.exit(1)
    print("PASSED: Orca said the title, %d page headings, %d questions with their chosen options, "
          "%d comment prompts and the thanks page (%d utterances)"
          % (len(pages), len(questions), len(comments), len(speech)))


if __name__ == "__main__":
    main()
