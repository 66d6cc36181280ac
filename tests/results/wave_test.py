#!/usr/bin/python3
"""The change since an earlier survey (--anterior) on two generated surveys with known changes:
the same people, every answer of Integración (p7) one place up and of Colaboración (p11) one
place down, the rest as it was. Every figure of the figures file, now and before, and every
change are checked against the two databases read with Python's sqlite3, the change worked out
as an exact fraction rounded half away from zero; the page shows the arrows and the summary the
rises and falls. The earlier survey's publication ledger records the comparison as a
publication of it: rows of the earlier survey collected later wait like any newcomers. A
response in both surveys, and one ledger named for both, are refused with nothing written."""
import csv
import json
import math
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
from fractions import Fraction

from checks import check, failures, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
MIN_GROUP = 5


def rounded(fraction):
    """Half away from zero, exactly."""
    whole = abs(fraction.numerator) * 2 + fraction.denominator
    magnitude = whole // (2 * fraction.denominator)
    return magnitude if fraction >= 0 else -magnitude


def figures_of(db, pages):
    """Every figure the file may hold, worked out from the rows: {filter: {key: figure}}."""
    connection = sqlite3.connect(db)
    columns = [row[1] for row in connection.execute("PRAGMA table_info(tbl_app_datos)")]
    rows = [dict(zip(columns, row)) for row in connection.execute("SELECT * FROM tbl_app_datos")]
    connection.close()

    def agreement(members, keys):
        values = [r[k] for r in members for k in keys if r[k] in (1, 2, 3, 4, 5)]
        return {"n": len(values), "desfavorable": sum(v <= 2 for v in values),
                "neutral": sum(v == 3 for v in values), "favorable": sum(v >= 4 for v in values),
                "suma": sum(values)}

    def service(members, key):
        values = [r[key] for r in members]
        return {"n": sum(v in (1, 2) for v in values), "adecuado": values.count(1),
                "no_aplica": values.count(0)}

    result = {}
    filters = [()] + [((d, v),) for d in ("Planta", "Turno", "Clasificacion", "Departamento")
                      for v in sorted({r[d] for r in rows})]
    for filter_ in filters:
        members = [r for r in rows if all(r[d] == v for d, v in filter_)]
        figures = {page: agreement(members, keys) for page, keys in pages.items()}
        if not filter_:
            for keys in pages.values():
                figures.update({k: agreement(members, [k]) for k in keys})
            figures.update({f"C{i}": service(members, f"C{i}") for i in range(1, 11)})
        result[filter_] = figures
    return result


def share(figure):
    if "adecuado" in figure:
        return Fraction(figure["adecuado"], figure["n"])
    return Fraction(figure["favorable"], figure["n"])


def key_of(group):
    return tuple(sorted(group["filtro"].items()))


with tempfile.TemporaryDirectory() as tmp:
    earlier = os.path.join(tmp, "antes", "DBEncuesta.mdb")
    current = os.path.join(tmp, "ahora", "DBEncuesta.mdb")
    os.makedirs(os.path.dirname(earlier))
    os.makedirs(os.path.dirname(current))
    run(FIXTURE, earlier, "400", "5")
    # The same people a year later: their stations' counters went on.
    run(FIXTURE, current, "400", "5", "1000", "p7+1", "p11-1")

    libro = os.path.join(tmp, "libro.csv")
    run(REPORT, "--libro", libro, current)
    with open(libro, encoding="utf-8-sig", newline="") as f:
        book = list(csv.DictReader(f))
    pages = {}
    for row in book:
        if re.fullmatch(r"P\d+", row["Columna"]) and row["Página"] and row["Columna"] not in \
                pages.get(row["Página"], []):
            pages.setdefault(row["Página"], []).append(row["Columna"])
    check(len(pages) == 7 and pages["p7"] == [f"P{i}" for i in range(1, 7)],
          f"the codebook's pages: {pages}")

    page = os.path.join(tmp, "informe.html")
    cifras = os.path.join(tmp, "cifras.json")
    ledger = os.path.join(tmp, "registro.json")
    earlier_ledger = os.path.join(tmp, "registro-anterior.json")
    common = ["--min-grupo", str(MIN_GROUP), "--registro", ledger, "--registro-anterior",
              earlier_ledger]
    book = os.path.join(tmp, "libro.xlsx")
    run(REPORT, "--html", page, "--cifras", cifras, "--xlsx", book, *common, "--anterior",
        earlier, current)
    data = json.load(open(cifras, encoding="utf-8"))
    # The workbook's summary gives each topic's and question's earlier share, its change and
    # whether it is beyond chance, as the figures file does.
    import openpyxl
    summary = openpyxl.load_workbook(book, read_only=True)["Resumen por pregunta"]
    everyone_figures = next(g for g in data["grupos"] if g["filtro"] == {})["cifras"]
    changes = 0
    for row in summary.iter_rows(min_row=2, values_only=True):
        figure = everyone_figures.get(row[0]) if row[0] else None
        if figure and "cambio" in figure and re.fullmatch(r"[pP]\d+", row[0]):
            changes += 1
            check((row[8], row[9], row[10]) ==
                  (figure["anterior"]["porcentaje"]["favorable"], figure["cambio"],
                   "sí" if figure["cambio_significativo"] else "no"),
                  f"the workbook's change of {row[0]}: {row[8:11]}, the figures file {figure}")
    check(changes > 60, f"only {changes} changes in the workbook")
    now, before = figures_of(current, pages), figures_of(earlier, pages)
    check(data.get("anterior") == {"respuestas": 400}, f"the earlier total: {data.get('anterior')}")

    compared = tested = significant = 0
    for group in data["grupos"]:
        filter_ = key_of(group)
        if filter_ not in now:
            continue  # a workstation
        for key, figure in group["cifras"].items():
            if key.startswith("Comentarios") or figure.get("n") is None:
                continue
            check({k: figure[k] for k in now[filter_][key]} == now[filter_][key],
                  f"{filter_} {key}: {figure} is not {now[filter_][key]}")
            if "anterior" not in figure:
                continue
            earlier_figure = {k: figure["anterior"].get(k) for k in before[filter_][key]}
            check(earlier_figure == before[filter_][key],
                  f"{filter_} {key}: earlier {figure['anterior']} is not {before[filter_][key]}")
            band = "adecuado" if "adecuado" in figure else "favorable"
            check(figure["anterior"]["porcentaje"][band] == rounded(100 * share(before[filter_][key])),
                  f"{filter_} {key}: the earlier percentage {figure['anterior']['porcentaje']}")
            expected = rounded(100 * (share(now[filter_][key]) - share(before[filter_][key])))
            check(figure.get("cambio") == expected,
                  f"{filter_} {key}: change {figure.get('cambio')}, worked out {expected}")
            compared += 1
            # A question's or a service's people are its base: the change is marked beyond
            # chance exactly where a pooled two-proportion z test reaches 1.96.
            if re.fullmatch(r"[PC]\d+", key):
                n1, n2 = figure["n"], figure["anterior"]["n"]
                p1, p2 = figure[band] / n1, figure["anterior"][band] / n2
                pooled = (figure[band] + figure["anterior"][band]) / (n1 + n2)
                var = pooled * (1 - pooled) * (1 / n1 + 1 / n2)
                z = (p1 - p2) / math.sqrt(var) if var > 0 else 0
                if abs(abs(z) - 1.959963984540054) > 1e-9:
                    tested += 1
                    significant += abs(z) >= 1.959963984540054
                    check(figure.get("cambio_significativo") == (abs(z) >= 1.959963984540054),
                          f"{key}: z {z:.3f}, marked {figure.get('cambio_significativo')}")
            # The known changes: p7 up, p11 down, the rest as it was.
            page_of = next((p for p, keys in pages.items() if key == p or key in keys), None)
            if not filter_ and page_of == "p7":
                check(expected > 1, f"{key} did not rise: {expected}")
            elif not filter_ and page_of == "p11":
                check(expected < -1, f"{key} did not fall: {expected}")
            elif page_of not in ("p7", "p11"):
                check(expected == 0, f"{filter_} {key} changed by {expected}")
    everyone = next(g for g in data["grupos"] if g["filtro"] == {})
    for key in ["p7", "p11", "P1", "P40", "C3"]:
        check("cambio" in everyone["cifras"][key], f"no change of {key} for everyone")
    check(compared > 100, f"only {compared} figures compared")
    check(tested > 50 and 0 < significant < tested,
          f"{significant} of {tested} changes beyond chance")

    # The page: arrows where both show the figure, the summary's rises and falls.
    text = open(page, encoding="utf-8").read()

    def section(id_):
        match = re.search(rf'id="{id_}"(.*?)</(?:section|div|ol)>', text, re.S)
        return re.sub(r"<[^>]+>", "", match.group(1)).replace("\u00a0", " ") if match else ""

    check("▲" in section("tema-p7") and "▼" in section("tema-p11") and
          "sin cambio" in section("tema-p12"), "the topics' arrows")
    check("▲" in section("resumen-compromiso"), "the engagement index did not rise")
    rises = re.findall(r"<li><span class=\"texto\">(\d+)\.", section_html := re.search(
        r'id="resumen-suben"(.*?)</ol>', text, re.S).group(1))
    falls = re.findall(r"<li><span class=\"texto\">(\d+)\.", re.search(
        r'id="resumen-bajan"(.*?)</ol>', text, re.S).group(1))
    check(len(rises) == 5 and all(1 <= int(n) <= 6 for n in rises), f"rises: {rises}")
    p11 = [int(k[1:]) for k in pages["p11"]]
    check(len(falls) == 5 and all(int(n) in p11 for n in falls), f"falls: {falls}")
    # The largest first, as worked out.
    change = {k: 100 * (share(now[()][k]) - share(before[()][k])) for k in pages["p7"]}
    expected = sorted(pages["p7"], key=lambda k: (-change[k], int(k[1:])))[:5]
    check([f"P{n}" for n in rises] == expected, f"rises {rises}, worked out {expected}")

    # The heat maps: a cell's third line is its change, as the figures file gives it, once per
    # shown cell of every group and, in each map's first row, the site's.
    drawn = sorted(int(m.replace("\u2212", "-").replace("+", "")) for m in re.findall(
        r"<text[^>]*class=\"cambio\"[^>]*>ant\. (?:[▲▼]\u00a0)?([+\u2212]?\d+)</text>", text))
    maps = text.count('<section class="breakdown"')
    topics = [k for k in data["grupos"][0]["cifras"] if re.fullmatch(r"p\d+", k)]
    expected_cells = [figure["cambio"] for group in data["grupos"]
                      if group["filtro"] and "Estacion" not in group["filtro"]
                      for key, figure in group["cifras"].items()
                      if key in topics and "cambio" in figure]
    expected_cells += [everyone["cifras"][k]["cambio"] for k in topics
                       if "cambio" in everyone["cifras"][k]] * maps
    check(maps >= 5 and len(expected_cells) > 50 and drawn == sorted(expected_cells),
          f"the heat maps' changes: {len(drawn)} drawn, {len(expected_cells)} in the figures")

    # The earlier survey's ledger holds the comparison as its first publication.
    recorded = json.load(open(earlier_ledger, encoding="utf-8"))
    check(len(recorded["publicaciones"]) == 1, "the comparison is not recorded")
    check("sin-registro" in text or "No había registro" in text, "no note of a missing ledger")

    # Rows of the earlier survey collected late: fewer than the minimum wait, the earlier
    # figures stay as published and the ledger as it was.
    late = os.path.join(tmp, "tarde", "DBEncuesta.mdb")
    os.makedirs(os.path.dirname(late))
    run(FIXTURE, late, "3", "99", "5000")
    ledger_before = open(earlier_ledger, "rb").read()
    again = os.path.join(tmp, "cifras2.json")
    run(REPORT, "--cifras", again, *common, "--anterior", earlier, "--anterior", late, current)
    second = json.load(open(again, encoding="utf-8"))
    kept = 0
    for g1, g2 in zip(data["grupos"], second["grupos"]):
        for key, figure in g1["cifras"].items():
            after = dict(g2["cifras"].get(key, {}).get("anterior") or {})
            # Each earlier figure kept as last published says so, as the survey's own do.
            kept += after.pop("retenida", False) is True
            check(figure.get("anterior") == (after or None),
                  f"{g1['filtro']} {key}: the earlier figure moved with 3 late rows")
    check(kept > 50, f"only {kept} earlier figures say they are kept as last published")
    check(open(earlier_ledger, "rb").read() == ledger_before, "the earlier ledger changed")

    # Refused, nothing written: a response in both surveys; one ledger for both.
    for args, why in (
            (["--anterior", current], "both in the survey's sources"),
            (["--anterior", earlier, "--registro-anterior", ledger], "this survey's own")):
        out = os.path.join(tmp, "no.html")
        result = subprocess.run([REPORT, "--html", out, "--min-grupo", str(MIN_GROUP),
                                 "--registro", ledger] + args + [current],
                                capture_output=True, text=True)
        check(result.returncode == 1 and why in result.stderr and not os.path.exists(out),
              f"{args}: exit {result.returncode}, {result.stderr!r}")

finish("wave comparison")
