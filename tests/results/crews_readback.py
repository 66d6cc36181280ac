#!/usr/bin/python3
"""The crossed breakdown of plant and shift (the crew a supervisor leads) in the figures file,
against the database read with Python's own sqlite3 module: every crew someone belongs to is
there, named by both codes; a count or a topic's figures, where shown, are the database's; a crew
or a topic of fewer than the minimum is never shown. Which page each question is on comes from
the codebook."""
import csv
import json
import os
import sqlite3
import sys
import tempfile

from checks import check, failures, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
MIN_GROUP = 5


with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "DBEncuesta.mdb")
    figures_file = os.path.join(tmp, "cifras.json")
    book_file = os.path.join(tmp, "libro.csv")
    run(FIXTURE, db, "6000", "21")
    # One crew of two people: hidden, and something beside it so that plant 6 or shift 7 less the
    # other crews does not give it away.
    connection = sqlite3.connect(db)
    with connection:
        # Each department in one plant, as on a site: respondents counted alike by every figure
        # (plant, shift, classification and department) are then many enough for the audit to
        # show most crews beside the single breakdowns.
        connection.execute("UPDATE tbl_app_datos SET Departamento = Planta + 10 + (Planta >= 2)")
        connection.execute("UPDATE tbl_app_datos SET Turno = 1 WHERE Planta = 6 AND Turno = 7 "
                           "AND rowid NOT IN (SELECT rowid FROM tbl_app_datos WHERE Planta = 6 "
                           "AND Turno = 7 LIMIT 2)")
    connection.close()
    run(REPORT, "--cifras", figures_file, "--libro", book_file, "--min-grupo", str(MIN_GROUP),
        "--registro", os.path.join(tmp, "registro.json"), db)

    with open(book_file, encoding="utf-8-sig", newline="") as f:
        book = list(csv.DictReader(f))
    topics = {}  # page name -> its agreement questions' columns
    for row in book:
        if row["Columna"].startswith("P") and row["Columna"][1:].isdigit() and row["Página"]:
            topics.setdefault(row["Página"], set()).add(row["Columna"])
    check(len(topics) == 7 and sum(map(len, topics.values())) == 58,
          f"the codebook's topics: {sorted((k, len(v)) for k, v in topics.items())}")

    connection = sqlite3.connect(db)
    columns = [row[1] for row in connection.execute("PRAGMA table_info(tbl_app_datos)")]
    rows = [dict(zip(columns, r)) for r in connection.execute("SELECT * FROM tbl_app_datos")]
    crews = {}
    for row in rows:
        crews.setdefault((row["Planta"], row["Turno"]), []).append(row)

    with open(figures_file, encoding="utf-8") as f:
        figures = json.load(f)
    listed = {}
    for group in figures["grupos"]:
        if set(group["filtro"]) == {"Planta", "Turno"}:
            key = (group["filtro"]["Planta"], group["filtro"]["Turno"])
            check(key not in listed, f"crew {key} listed twice")
            listed[key] = group
    check(set(listed) == set(crews),
          f"crews listed {sorted(listed)} but in the database {sorted(crews)}")

    shown_counts = shown_cells = hidden_cells = 0
    for key, members in sorted(crews.items()):
        group = listed.get(key)
        if group is None:
            continue
        people = group["personas"]
        if people is not None:
            shown_counts += 1
            check(people == len(members), f"crew {key}: {people} people, not {len(members)}")
        check(len(members) >= MIN_GROUP or people is None,
              f"crew {key} of {len(members)} shows its count")
        for page, keys in topics.items():
            answers = [m[k] for m in members for k in keys if m[k] != 0]
            answered = sum(1 for m in members if any(m[k] != 0 for k in keys))
            figure = group["cifras"].get(page)
            if answered == 0:
                check(figure is None, f"crew {key}, {page}: a figure for nobody")
                continue
            check(figure is not None, f"crew {key}, {page}: missing")
            if figure is None:
                continue
            if figure["n"] is None:
                hidden_cells += 1
                check(all(figure[k] is None for k in ("desfavorable", "neutral", "favorable",
                                                      "suma")),
                      f"crew {key}, {page}: half hidden {figure}")
                continue
            shown_cells += 1
            check(answered >= MIN_GROUP, f"crew {key}, {page}: {answered} people shown")
            expected = {"n": len(answers),
                        "desfavorable": sum(1 for v in answers if v <= 2),
                        "neutral": sum(1 for v in answers if v == 3),
                        "favorable": sum(1 for v in answers if v >= 4),
                        "suma": sum(answers)}
            got = {k: figure[k] for k in expected}
            check(got == expected, f"crew {key}, {page}: {got} but the database gives {expected}")
    # Not a vacuous pass: most crews are shown; the crew of two is hidden, and so is another
    # crew of plant 6 or of shift 7.
    check(shown_counts >= 30 and shown_cells >= 200 and hidden_cells > 0,
          f"{shown_counts} crew counts, {shown_cells} cells shown, {hidden_cells} hidden")
    check(len(crews[(6, 7)]) == 2 and listed[(6, 7)]["personas"] is None,
          "the crew of two is shown")
    check(any(listed[k]["personas"] is None for k in listed
              if k != (6, 7) and (k[0] == 6 or k[1] == 7)),
          "only the crew of two is hidden: plant 6 or shift 7 less the others gives it")
    print(f"crews: {len(crews)}, counts shown {shown_counts}, topic figures shown {shown_cells}, "
          f"hidden {hidden_cells}")

finish("crews read back")
