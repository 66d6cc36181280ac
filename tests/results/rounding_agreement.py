#!/usr/bin/python3
"""One figure reads the same on the page, in the workbook as LibreOffice shows it, and in the
figures file. A question is set to 29 favourable answers of 200 (14.5 %) with a mean of 3.255,
the two halves a double rounds down, and every other shown question, topic and service must agree
in all three as well."""
import csv
import glob
import html
import json
import os
import re
import shutil
import sqlite3
import sys
import tempfile

from checks import check, failures, run

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
SOFFICE = shutil.which("soffice") or sys.exit("soffice is missing: scripts/deps.sh installs "
                                              "libreoffice-calc-nogui")


def half_away(numerator, denominator, scale):
    """The rule worked out independently: Python's integers, no float."""
    q, r = divmod(abs(numerator) * scale, denominator)
    q += 2 * r >= denominator
    return q if numerator >= 0 else -q


with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "DBEncuesta.mdb")
    run(FIXTURE, db, "200", "11")
    connection = sqlite3.connect(db)
    ids = [i for (i,) in connection.execute("SELECT Id FROM tbl_app_datos ORDER BY rowid")]
    # P1: 7 answers of 2, 164 of 3, 29 of 5: 3.5 %, 82 %, 14.5 %, mean 651 / 200 = 3.255.
    values = [2] * 7 + [3] * 164 + [5] * 29
    with connection:
        for row_id, value in zip(ids, values):
            connection.execute("UPDATE tbl_app_datos SET P1 = ? WHERE Id = ?", (value, row_id))
    connection.close()

    env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"))
    page_file, figures_file, workbook = (os.path.join(tmp, n) for n in
                                         ("r.html", "r.json", "r.xlsx"))
    run(REPORT, "--html", page_file, "--cifras", figures_file, "--xlsx", workbook, db, env=env)

    # The page: each question's numbers line and each service's share.
    with open(page_file, encoding="utf-8") as f:
        page = f.read()
    on_page = {}
    for key, body in re.findall(r'<div class="q" id="q-(\w+)">(.*?)</div>', page, re.S):
        m = re.search(r"desfavorable <b>(\d+)\xa0%</b> · neutral <b>(\d+)\xa0%</b> · "
                      r"favorable <b>(\d+)\xa0%</b> · media <b>(\d+,\d\d)</b>", body)
        if m:
            on_page[key] = (int(m[1]), int(m[2]), int(m[3]), m[4])
    for key, body in re.findall(r'<div class="q" id="s-(\w+)">(.*?)</div>', page, re.S):
        m = re.search(r'<p class="nums">[^<]* <b>(\d+)\xa0%</b>', html.unescape(body))
        if m:
            on_page[key] = (int(m[1]),)

    # The workbook as a person sees it: LibreOffice writes each sheet's cells as shown.
    profile = os.path.join(tmp, "profile")
    run(SOFFICE, f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to",
        "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true,false,false,-1",
        "--outdir", os.path.join(tmp, "sheets"), workbook, timeout=300)
    [summary_csv] = glob.glob(os.path.join(tmp, "sheets", "*Resumen*.csv"))
    in_workbook, topic_rows = {}, {}
    with open(summary_csv, encoding="utf-8", newline="") as f:
        for row in csv.reader(f):
            if row and re.fullmatch(r"P\d+", row[0]) and row[4] != "reservado":
                # English number format (1033): a point for the decimals.
                in_workbook[row[0]] = (int(row[4]), int(row[5]), int(row[6]),
                                       row[7].replace(".", ","))
            elif row and re.fullmatch(r"p\d+", row[0]) and row[4] != "reservado":
                topic_rows[row[0]] = (int(row[3]), int(row[6]), row[2])
            elif row and re.fullmatch(r"C\d+", row[0]) and row[4] not in ("", "reservado"):
                in_workbook[row[0]] = (int(row[4]),)

    # The figures file: its counts rounded here, and what it says the page shows.
    with open(figures_file, encoding="utf-8") as f:
        figures = json.load(f)
    [everyone] = [g["cifras"] for g in figures["grupos"] if g["filtro"] == {}]
    in_figures, from_counts = {}, {}
    for key, f in everyone.items():
        if f.get("n") is None:
            continue
        n = f["n"]
        if "favorable" in f:
            check(round(f["media"], 2) == f["media"], f"{key}: a mean of {f['media']}")
            in_figures[key] = (f["porcentaje"]["desfavorable"], f["porcentaje"]["neutral"],
                               f["porcentaje"]["favorable"], f"{f['media']:.2f}".replace(".", ","))
            hundredths = half_away(f["suma"], n, 100)
            from_counts[key] = (half_away(f["desfavorable"], n, 100),
                                half_away(f["neutral"], n, 100),
                                half_away(f["favorable"], n, 100),
                                f"{hundredths // 100},{hundredths % 100:02d}")
        elif "adecuado" in f:
            in_figures[key] = (f["porcentaje"]["adecuado"],)
            from_counts[key] = (half_away(f["adecuado"], n, 100),)

    check(on_page.get("P1") == (4, 82, 15, "3,26"), f"P1 on the page: {on_page.get('P1')}")
    questions = [k for k in on_page if k.startswith("P")]
    services = [k for k in on_page if k.startswith("C")]
    check(len(questions) > 40 and len(services) > 5,
          f"too few figures on the page: {len(questions)} questions, {len(services)} services")
    for key in on_page:
        check(in_workbook.get(key) == on_page[key],
              f"{key}: page {on_page[key]}, workbook {in_workbook.get(key)}")
        check(in_figures.get(key) == on_page[key],
              f"{key}: page {on_page[key]}, figures file {in_figures.get(key)}")
        check(from_counts.get(key) == on_page[key],
              f"{key}: page {on_page[key]}, the figures file's counts {from_counts.get(key)}")
    # Each topic's own row, as LibreOffice shows it, is the figures file's topic.
    topics = [k for k in everyone if re.fullmatch(r"p\d+", k) and everyone[k].get("n")]
    check(len(topics) >= 5 and all(
        topic_rows.get(k) == (everyone[k]["n"], everyone[k]["porcentaje"]["favorable"],
                              "Tema en conjunto") for k in topics),
          f"the workbook's topic rows {topic_rows}")
    check(set(in_workbook) == set(on_page), "the workbook shows other questions than the page: "
          f"{sorted(set(in_workbook) ^ set(on_page))}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(questions)} questions and {len(services)} services read the same on the page, in "
      "the workbook and in the figures file")
