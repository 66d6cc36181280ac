#!/usr/bin/python3
"""The exports read back by independent readers: Python's csv module and openpyxl against the
database read with Python's own sqlite3 module. Values, labels and the codebook must agree."""
import csv
import os
import sqlite3
import sys
import tempfile

import openpyxl
from openpyxl.utils.escape import unescape

from checks import check, failures, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]


with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "DBEncuesta.mdb")
    run(FIXTURE, db, "300", "7")
    connection = sqlite3.connect(db)
    columns = [row[1] for row in connection.execute("PRAGMA table_info(tbl_app_datos)")]
    stored = connection.execute("SELECT * FROM tbl_app_datos ORDER BY rowid").fetchall()
    check(len(columns) == 116 and len(stored) == 300, "the fixture is not what it should be")

    out = {name: os.path.join(tmp, name) for name in
           ("codes.csv", "labels.csv", "libro.csv", "codes.xlsx", "labels.xlsx")}
    # The workbook of codes is made with the figures file, so it holds their summary; the one of
    # labels alone, so it holds none. The command says what the raw files are.
    said = run(REPORT, "--csv", out["codes.csv"], "--xlsx", out["codes.xlsx"], "--libro",
               out["libro.csv"], "--cifras", os.path.join(tmp, "cifras.json"), "--registro",
               os.path.join(tmp, "registro.json"), db).stdout
    for name in ("codes.csv", "codes.xlsx"):
        check(f"{out[name]}: individual answers as stored, NOT anonymised" in said,
              f"the command does not say what {name} is: {said!r}")
    run(REPORT, "--etiquetas", "--csv", out["labels.csv"], "--xlsx", out["labels.xlsx"], db)

    # The codebook: every answer value of a question with its label.
    with open(out["libro.csv"], "rb") as f:
        check(f.read(3) == b"\xef\xbb\xbf", "the codebook has no byte-order mark")
    with open(out["libro.csv"], encoding="utf-8-sig", newline="") as f:
        book = list(csv.reader(f))
    check(book[0] == ["Columna", "Página", "Tema", "Pregunta", "Valor", "Etiqueta"],
          "codebook header")
    labels = {(r[0], int(r[4])): r[5] for r in book[1:] if r[4] != "" and r[5] != ""}
    check(labels[("Turno", 4)] == "A" and ("Turno", 3) not in labels,
          "the shift codes: 'A' is 4 and 3 cannot be stored")
    check(labels[("C1", 0)] == "No aplica" and labels[("P1", 5)] == "Totalmente de acuerdo",
          "service and scale labels")
    check({r[0] for r in book[1:]} == set(columns), "the codebook lists every column")

    def expected(row, labelled):
        values = []
        for name, value in zip(columns, row):
            if labelled and isinstance(value, int) and (name, value) in labels:
                value = labels[(name, value)]
            values.append(value)
        return values

    def in_csv(value):
        """A text a spreadsheet would take for a formula is written after an apostrophe."""
        text = str(value)
        return "'" + text if isinstance(value, str) and text[:1] in ("=", "+", "-", "@", "\t",
                                                                      "\r") else text

    # CSV: byte-order mark, RFC 4180 records ending in CR LF, every value as stored.
    for name, labelled in (("codes.csv", False), ("labels.csv", True)):
        with open(out[name], "rb") as f:
            raw = f.read()
        check(raw.startswith(b"\xef\xbb\xbf"), f"{name}: no byte-order mark")
        check(raw.endswith(b"\r\n"), f"{name}: records do not end in CR LF")
        with open(out[name], encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f, strict=True))
        check(rows[0] == columns, f"{name}: header is not the table's columns")
        check(len(rows) == 301, f"{name}: {len(rows) - 1} rows")
        for got, row in zip(rows[1:], stored):
            want = [in_csv(v) for v in expected(row, labelled)]
            if got != want:
                failures.append(f"{name}: row {row[0]} differs: {got[:6]} ... vs {want[:6]} ...")
                break
        comments = [r[-2] for r in rows[1:]]
        check(any("\r\n" in c for c in comments), f"{name}: no line break kept in a comment")
        check(any('"servicio"' in c for c in comments), f"{name}: quotes not read back")

    # XLSX: first what the file is, then the responses equal to the database, numbers as
    # numbers, the codebook, and the summary where the figures were made beside it.
    for name, labelled in (("codes.xlsx", False), ("labels.xlsx", True)):
        workbook = openpyxl.load_workbook(out[name], read_only=True)
        sheets = ["Léame", "Respuestas", "Libro de códigos"]
        if not labelled:
            sheets.append("Resumen por pregunta")
        check(workbook.sheetnames == sheets, f"{name}: sheets {workbook.sheetnames}")
        about = " ".join(str(r[0]) for r in workbook["Léame"].iter_rows(values_only=True))
        check("NO está anonimizado" in about and "No lo comparta como resultados" in about,
              f"{name}: its first sheet says {about!r}")
        check(("Sin hoja de resumen" in about) == labelled, f"{name}: {about!r}")
        # OOXML writes a carriage return in a cell as "_x000D_"; spreadsheet programs decode it,
        # this version of openpyxl leaves that to its caller.
        rows = [tuple(unescape(v) if isinstance(v, str) else v for v in r)
                for r in workbook["Respuestas"].iter_rows(values_only=True)]
        check(list(rows[0]) == columns, f"{name}: header")
        check(len(rows) == 301, f"{name}: {len(rows) - 1} rows")
        for got, row in zip(rows[1:], stored):
            if list(got) != expected(row, labelled):
                failures.append(f"{name}: row {row[0]} differs: {list(got)[:6]} vs {row[:6]}")
                break
        sheet_book = [[("" if v is None else str(v)) for v in r]
                      for r in workbook["Libro de códigos"].iter_rows(values_only=True)]
        check(sheet_book == book, f"{name}: codebook sheet differs from the CSV")
        if labelled:
            continue
        summary = {r[0]: r for r in workbook["Resumen por pregunta"].iter_rows(values_only=True)
                   if r[0]}
        # Readable as it opens: every header fits its column (wrapped over two lines at most),
        # the question's text wraps in a wide one, a topic's row leads its questions.
        sheet = openpyxl.load_workbook(out[name])["Resumen por pregunta"]  # widths: not read-only
        header = [c.value for c in sheet[1]]
        for cell in sheet[1]:
            width = sheet.column_dimensions[cell.column_letter].width
            check(width is not None and 2 * width >= len(cell.value) + 2 and width >= 8,
                  f"{name}: the summary's column {cell.value!r} is {width} wide")
        check(sheet.column_dimensions["C"].width >= 50 and sheet["C2"].alignment.wrap_text,
              f"{name}: the question's text is cut")
        check(header[:8] == ["Columna", "Tema", "Pregunta", "n", "Desfavorable (%)",
                             "Neutral (%)", "Favorable (%)", "Media"], f"{name}: {header}")
        keys = [r[0] for r in sheet.iter_rows(values_only=True)]
        check(keys[1:3] == ["p7", "P1"] and summary["p7"][2] == "Tema en conjunto",
              f"{name}: the first topic's row: {keys[1:3]}")
        for key in ("P1", "P9", "P58"):
            answers = [v for (v,) in connection.execute(f"SELECT {key} FROM tbl_app_datos")
                       if v != 0]
            # Whole percents and hundredths, rounded half up in integers as the page rounds.
            favourable = (200 * sum(1 for v in answers if v >= 4) + len(answers)) // (
                2 * len(answers))
            mean = (200 * sum(answers) + len(answers)) // (2 * len(answers))
            row = summary[key]
            check(row[3] == len(answers), f"{name}: {key} base {row[3]} vs {len(answers)}")
            check(row[6] == favourable, f"{name}: {key} favourable {row[6]} vs {favourable} %")
            check(row[7] == mean / 100, f"{name}: {key} mean {row[7]} vs {mean / 100}")

finish("exports read back")
