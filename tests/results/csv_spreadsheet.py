#!/usr/bin/python3
"""The CSV export opened by a spreadsheet program: comments that begin like a formula are read
back by LibreOffice (with formula evaluation on, the riskiest way to open a CSV) as text, never as
a formula or its result. Python's csv module shows the exact bytes the export wrote."""
import csv
import os
import shutil
import sqlite3
import sys
import tempfile

import openpyxl

from checks import check, failures, run

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
SOFFICE = shutil.which("soffice") or sys.exit("soffice is missing: scripts/deps.sh installs "
                                              "libreoffice-calc-nogui")
# Each comment begins with a character that spreadsheets read as the start of a formula.
RISKY = ["=1+1", "+1+1", "-1+1", "@SUM(1;1)", "\t=1+1", "\r=1+1", '=HYPERLINK("x";"y")',
         "=1,5"]
SAFE = ["1+1", "bien", "'ya con apóstrofo"]


with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "DBEncuesta.mdb")
    run(FIXTURE, db, str(len(RISKY) + len(SAFE)), "3")
    connection = sqlite3.connect(db)
    ids = [i for (i,) in connection.execute("SELECT Id FROM tbl_app_datos ORDER BY rowid")]
    texts = RISKY + SAFE
    with connection:
        for row_id, text in zip(ids, texts):
            connection.execute("UPDATE tbl_app_datos SET Comentarios = ? WHERE Id = ?",
                               (text, row_id))
    connection.close()
    out = os.path.join(tmp, "datos.csv")
    run(REPORT, "--csv", out, db)

    # What the file holds: an apostrophe before a risky text, nothing else changed.
    with open(out, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    column = rows[0].index("Comentarios")
    written = {row[0]: row[column] for row in rows[1:]}
    for row_id, text in zip(ids, texts):
        expected = "'" + text if text in RISKY else text
        check(written[row_id] == expected,
              f"{text!r} written as {written[row_id]!r}, expected {expected!r}")

    # What a spreadsheet shows: LibreOffice imports the CSV (comma, quote, UTF-8, formulas
    # evaluated) and saves it as a workbook, read back cell by cell.
    profile = os.path.join(tmp, "profile")
    run(SOFFICE, f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "xlsx",
        "--infilter=CSV:44,34,76,1,,0,false,true,false,false,false,-1,true", "--outdir", tmp,
        out, timeout=300)
    sheet = openpyxl.load_workbook(os.path.join(tmp, "datos.xlsx")).active
    header = [cell.value for cell in sheet[1]]
    comment_column = header.index("Comentarios")
    shown = {}
    for cells in sheet.iter_rows(min_row=2):
        shown[cells[0].value] = cells[comment_column]
    for row_id, text in zip(ids, texts):
        cell = shown[row_id]
        check(cell.data_type == "s", f"{text!r} became a {cell.data_type!r} cell: {cell.value!r}")
        # LibreOffice keeps a line break inside a cell as a line feed.
        value, typed = str(cell.value), text.replace("\r", "\n")
        check(value in (typed, "'" + typed), f"{text!r} shown as {value!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(RISKY)} risky and {len(SAFE)} plain comments read back as text")
