#!/usr/bin/python3
"""What goes along with engagement, checked against Python: each respondent's rows read with
sqlite3, Spearman's rho worked out here from the respondents' own ranks (ties by average rank,
exact fractions, hundredths rounded half away from zero), the ten strongest with their
favourable shares, and each topic by its most associated question with its own share and the
mark of those past the median topic in strength and below it in share, compared with the
figures file and the page that sondix-report writes. Then the threshold: 29 respondents show no correlation, 30
do (a page p9 question answered by fewer than 30 has none)."""
import csv
import fractions
import json
import os
import re
import sqlite3
import sys
import tempfile

from checks import check, failures, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
ENGAGEMENT = [f"P{i}" for i in range(1, 7)]
OTHERS = [f"P{i}" for i in range(7, 59)]
MINIMUM, SHOWN = 30, 10
PAGES = {}  # question -> its topic's page, from the codebook


def average_ranks(values):
    """1-based ranks, a tie given the mean of the ranks it spans."""
    order = sorted(range(len(values)), key=lambda i: values[i])
    ranks = [None] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and values[order[j + 1]] == values[order[i]]:
            j += 1
        for k in range(i, j + 1):
            ranks[order[k]] = fractions.Fraction(i + j + 2, 2)
        i = j + 1
    return ranks


def spearman_hundredths(xs, ys):
    rx, ry = average_ranks(xs), average_ranks(ys)
    mx, my = sum(rx) / len(rx), sum(ry) / len(ry)
    num = sum((a - mx) * (b - my) for a, b in zip(rx, ry))
    vx = sum((a - mx) ** 2 for a in rx)
    vy = sum((b - my) ** 2 for b in ry)
    if vx == 0 or vy == 0:
        return None
    # 100 |rho| rounded half away from zero: the largest k with k - 1/2 <= 100 |rho|.
    k = 0
    while k < 100 and (k + fractions.Fraction(1, 2)) ** 2 * vx * vy <= (100 * num) ** 2:
        k += 1
    return k if num >= 0 else -k


def rounded(share):
    return (200 * share.numerator + share.denominator) // (2 * share.denominator)


def expected(db):
    connection = sqlite3.connect(db)
    global PAGES
    if not PAGES:
        book = os.path.join(tmp, "libro.csv")
        run(REPORT, "--libro", book, db)
        with open(book, encoding="utf-8-sig", newline="") as f:
            PAGES = {r["Columna"]: r["Página"] for r in csv.DictReader(f) if r["Columna"] in OTHERS}
    rows = connection.execute(f"SELECT {', '.join(ENGAGEMENT + OTHERS)} FROM tbl_app_datos")
    rows = [dict(zip(ENGAGEMENT + OTHERS, row)) for row in rows]
    connection.close()
    scores = [sum(r[k] for k in ENGAGEMENT) for r in rows]
    if len(rows) < MINIMUM:
        return None
    found = []
    for key in OTHERS:
        pairs = [(r[key], s) for r, s in zip(rows, scores) if r[key] != 0]
        if len(pairs) < MINIMUM:
            continue
        rho = spearman_hundredths([x for x, _ in pairs], [y for _, y in pairs])
        if rho is None:
            continue
        favourable = fractions.Fraction(sum(1 for x, _ in pairs if x >= 4), len(pairs))
        found.append({"pregunta": key, "n": len(pairs), "rho": rho, "share": favourable})
    found.sort(key=lambda d: -abs(d["rho"]))  # stable: questionnaire order among equals
    # Each topic by its most associated question, its own favourable share over all its answers;
    # "actuar" past the median topic in strength (and at least 0,30) and below it in share.
    topics = []
    for d in found:
        page = PAGES[d["pregunta"]]
        if any(t["tema"] == page for t in topics):
            continue
        keys = [k for k, p in PAGES.items() if p == page]
        answers = [r[k] for r in rows for k in keys if r[k] != 0]
        topics.append({"tema": page, "pregunta": d["pregunta"], "rho": d["rho"],
                       "share": fractions.Fraction(sum(1 for v in answers if v >= 4),
                                                   len(answers))})
    for t in topics:
        t["actuar"] = False
    if len(topics) >= 2:
        strength = abs(topics[len(topics) // 2]["rho"])
        share = sorted(t["share"] for t in topics)[len(topics) // 2]
        for t in topics:
            t["actuar"] = abs(t["rho"]) > strength and abs(t["rho"]) >= 30 and t["share"] < share
    return found[:SHOWN], topics


def report(db, tmp, name):
    figures, page = os.path.join(tmp, name + ".json"), os.path.join(tmp, name + ".html")
    run(REPORT, "--html", page, "--cifras", figures, "--registro",
        os.path.join(tmp, name + "-registro.json"), db)
    return json.load(open(figures, encoding="utf-8")), open(page, encoding="utf-8").read()


def compare(db, tmp, name):
    want = expected(db)
    figures, page = report(db, tmp, name)
    if want is not None:
        want, want_topics = want
    got = figures.get("compromiso")
    if want is None:
        check(got is None, f"{name}: a correlation under {MINIMUM} respondents: {got}")
        check(f"a partir de {MINIMUM} respuestas" in page, f"{name}: the page does not say why")
        return None
    check(got is not None, f"{name}: no correlation shown")
    if got is None:
        return None
    check(got["tema"] == "p7", f"{name}: engagement from {got['tema']}")
    shown = [(d["pregunta"], d["n"], round(d["rho"] * 100)) for d in got["asociaciones"]]
    worked = [(d["pregunta"], d["n"], d["rho"]) for d in want]
    check(shown == worked, f"{name}: the figures file gives {shown}, Python {worked}")
    # The page: the same questions in the same order, each rho and favourable share.
    table = page[page.index('id="asociaciones"'):page.index("</table>", page.index(
        'id="asociaciones"'))]
    rows = re.findall(r'<tr data-key="(P\d+)"><td>.*?</td><td class="n">'
                      r'([^<]+)</td><td class="n">(\d+)\u00a0%</td>', table)
    on_page = [(key, text) for key, text, _ in rows]
    from_python = [(d["pregunta"],
                    ("\u2212" if d["rho"] < 0 else "") + f"{abs(d['rho']) // 100},"
                    f"{abs(d['rho']) % 100:02d}") for d in want]
    check(on_page == from_python, f"{name}: the page shows {on_page}, Python {from_python}")
    # The topics: the figures file and the page in Python's order, each mark as worked out.
    got_topics = [(t["tema"], t["pregunta"], round(t["rho"] * 100), t["favorable"], t["actuar"])
                  for t in got.get("temas", [])]
    worked_topics = [(t["tema"], t["pregunta"], t["rho"], rounded(t["share"]), t["actuar"])
                     for t in want_topics]
    check(got_topics == worked_topics, f"{name}: topics {got_topics}, Python {worked_topics}")
    marks = re.findall(r'<tr data-tema="(p\d+)"( class="actuar")?>', page)
    check([(t, bool(m)) for t, m in marks] == [(t[0], t[4]) for t in worked_topics],
          f"{name}: the page's topics {marks}")
    for (_, _, percent), d in zip(rows, want):
        expected_percent = (200 * d["share"].numerator + d["share"].denominator) // (
            2 * d["share"].denominator)
        check(int(percent) == expected_percent,
              f"{name}: {d['pregunta']} at {percent} %, not {expected_percent}")
    check("Asociación no es causa" in page, f"{name}: the page does not say association is not "
                                           "cause")
    return want, want_topics


with tempfile.TemporaryDirectory() as tmp:
    # 400 respondents; P30 made the same for everyone (nothing to rank) and P41 against the grain.
    db = os.path.join(tmp, "sitio.mdb")
    run(FIXTURE, db, "400", "21")
    connection = sqlite3.connect(db)
    with connection:
        connection.execute("UPDATE tbl_app_datos SET P30 = 4, P41 = 6 - P1")
    connection.close()
    want, want_topics = compare(db, tmp, "sitio")
    check(want and want[0]["pregunta"] == "P41" and want[0]["rho"] < -50,
          f"the reversed question is not the strongest: {want and want[0]}")
    check(want and any(t["actuar"] for t in want_topics) and
          sum(t["actuar"] for t in want_topics) <= len(want_topics) // 2,
          f"the fixture's topics to act on first: {want_topics}")

    # The threshold: 29 respondents, then 30 (some skip p9, whose questions then have fewer).
    for count in (29, 30):
        small = os.path.join(tmp, f"{count}.mdb")
        run(FIXTURE, small, str(count), "4")
        got = compare(small, tmp, f"pocos-{count}")
        if count == 30:
            skipped = sqlite3.connect(small).execute(
                "SELECT count(*) FROM tbl_app_datos WHERE P7 = 0").fetchone()[0]
            check(skipped > 0, "the 30 respondents all answered p9")
            check(got is not None and all(int(d["pregunta"][1:]) > 15 for d in got[0]),
                  f"a p9 question answered by fewer than {MINIMUM} is correlated")

finish("correlations against Python")
