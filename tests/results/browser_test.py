#!/usr/bin/python3
"""The HTML report in a real browser: Debian's chromium, headless, renders the report of a
fixture database to its DOM, to a PNG and to a PDF. The charts and the numbers must be there,
the figures equal to what Python's sqlite3 reads from the database, the summary first (its
engagement index, strongest and weakest questions worked out from the rows) and on one A4 page,
hidden cells never alone in their row, the page self-contained and printable on A4. Text from outside (comments, a workstation's Ids)
holding markup, quotes, an ampersand and placeholders reads exactly as typed; a damaged row is
counted and its Id is nowhere on the page. The comments come by theme with their counts, and the
questions that go most along with engagement with their rho and favourable share.
The PNGs are the guides' pictures (see scripts/docs_pictures.sh)."""
import html
import html.parser
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
from fractions import Fraction

from checks import check, failures, finish

REPORT, FIXTURE, SHOTS = sys.argv[1], sys.argv[2], sys.argv[3]
CHROMIUM = shutil.which("chromium")
MIN_GROUP = 8
# Typed into the fixture's rows: each must read on the page exactly as here.
STATION = 'M<script>&"%1%2-'
COMMENT = '<script>alert("%1")</script> & "%2" <b>%1</b>'
DAMAGED_ID = 'M%1<i>&"%2-7'
# A comment of one long word: it must wrap on a phone rather than widen the page.
LONG_WORD = "x" * 120
# Run in a copy of the page shown 400 pixels wide (in a frame: headless chromium's window is at
# least 500): every element that reaches past the viewport must lie in a scroll box that does
# not; then each heat map's box is scrolled to its end, and its group names must still be in
# view. The result is written into the framing page for --dump-dom.
MEASURE = """<script>(function () {
  const vw = document.documentElement.clientWidth, out = [], names = [];
  const inView = r => r.left >= -0.5 && r.right <= vw + 0.5;
  const scrollBox = e => {
    for (let a = e.parentElement; a; a = a.parentElement)
      if (["auto", "scroll"].includes(getComputedStyle(a).overflowX)) return a;
    return null;
  };
  for (const e of document.querySelectorAll("body *")) {
    const r = e.getBoundingClientRect();
    if ((r.width === 0 && r.height === 0) || inView(r)) continue;
    const box = scrollBox(e);
    if (box && inView(box.getBoundingClientRect())) continue;
    out.push(`${e.tagName}#${e.id}.${e.getAttribute("class")} ${Math.round(r.left)}..${Math.round(r.right)}`);
  }
  for (const map of document.querySelectorAll(".heat-map")) {
    const box = map.closest(".scroll");
    box.scrollLeft = box.scrollWidth;
    const b = box.getBoundingClientRect();
    const n = box.querySelector("svg.heat-names").getBoundingClientRect();
    const grid = box.querySelector("svg.heat").getBoundingClientRect();
    names.push({scrolled: box.scrollLeft, left: n.left - b.left, width: n.width,
                rows: Math.abs(n.height - grid.height)});
  }
  // The comments each question's lists show, as laid out (a hidden one is not there).
  const comments = [...document.querySelectorAll("section.comments")].map(s =>
    [...s.querySelectorAll("ul.comments li")].filter(li => li.getClientRects().length)
      .map(li => li.textContent));
  const top = window.parent.document, pre = top.createElement("pre");
  pre.id = "medida";
  pre.textContent = JSON.stringify({vw, page: document.documentElement.scrollWidth, out, names,
                                    comments});
  top.body.appendChild(pre);
})();</script>"""


def framed(source, width, file):
    """The page with MEASURE, in a frame `width` pixels wide."""
    with open(file, "w", encoding="utf-8") as f:
        f.write(f'<!DOCTYPE html><html><body style="margin:0"><iframe style="border:0;width:{width}'
                'px;height:900px" srcdoc="' + html.escape(source.replace("</body>", MEASURE +
                                                                         "</body>")) +
                '"></iframe></body></html>')
    measured = Dom()
    measured.feed(chromium("file://" + file, "--window-size=800,900", "--hide-scrollbars",
                           "--dump-dom").decode())
    return json.loads(measured.text_by_id.get("medida", "null") or "null")


def pages(pdf):
    return re.findall(rb"/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]", open(pdf, "rb").read())


def section_end(source, at):
    """Where the section that opens at `at` closes, nested sections skipped."""
    depth = 0
    for m in re.finditer(r"<(/?)section\b", source[at:]):
        depth += -1 if m.group(1) else 1
        if depth == 0:
            return source.index(">", at + m.start()) + 1
    return len(source)


def run(*args, **kwargs):
    result = subprocess.run(args, capture_output=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{args[0]} failed ({result.returncode}): {result.stderr[-2000:]}")
    return result


def chromium(url, *options):
    profile = tempfile.mkdtemp(prefix="sondix-chromium-")
    try:
        return run(CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                   "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                   *options, url, timeout=180).stdout
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class Dom(html.parser.HTMLParser):
    """Elements with their attributes, ids and text, enough to find charts and numbers."""

    def __init__(self):
        super().__init__()
        self.stack = []  # (tag, attrs, id of the nearest element with an id)
        self.elements = []
        self.text_by_id = {}

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        owner = attrs.get("id") or (self.stack[-1][2] if self.stack else None)
        element = {"tag": tag, "attrs": attrs, "owner": owner,
                   "parents": [s[0] + "." + s[1].get("class", "") for s in self.stack]}
        self.elements.append(element)
        if tag not in ("meta", "br", "hr", "img", "input", "link"):
            self.stack.append((tag, attrs, owner, element))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if any(s[0] == tag for s in self.stack):
            while self.stack.pop()[0] != tag:
                pass

    def handle_data(self, data):
        if self.stack:
            owner = self.stack[-1][2]
            self.text_by_id[owner] = self.text_by_id.get(owner, "") + data
        for s in self.stack:
            s[3]["text"] = s[3].get("text", "") + data

    def texts(self, tag, owner):
        return [e.get("text", "") for e in self.elements
                if e["tag"] == tag and e["owner"] == owner]


def type_outside_text(db):
    """The workstation M1's Ids, a few comments and one damaged row's Id hold the texts above."""
    connection = sqlite3.connect(db)
    columns = [row[1] for row in connection.execute("PRAGMA table_info(tbl_app_datos)")]
    with connection:
        connection.execute("UPDATE tbl_app_datos SET Id = ? || substr(Id, 4) "
                           "WHERE Id LIKE 'M1-%'", (STATION,))
        connection.execute("UPDATE tbl_app_datos SET Comentarios = ?, Comentarios2 = ? WHERE Id "
                           "IN (SELECT Id FROM tbl_app_datos ORDER BY Id LIMIT 2)",
                           (COMMENT, COMMENT))
        connection.execute("UPDATE tbl_app_datos SET Comentarios = ? WHERE Id = (SELECT Id FROM "
                           "tbl_app_datos ORDER BY Id DESC LIMIT 1)", (LONG_WORD,))
        # A copy of a row with a value no answer has: listed as damaged, counted nowhere.
        values = ", ".join("99" if c == "P2" else f'"{c}"' for c in columns[1:])
        connection.execute(f"INSERT INTO tbl_app_datos SELECT ?, {values} FROM tbl_app_datos "
                           "LIMIT 1", (DAMAGED_ID,))
    connection.close()


if not CHROMIUM:
    sys.exit("chromium is missing: scripts/deps.sh installs it")

with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "DBEncuesta.mdb")
    page = os.path.join(tmp, "informe.html")
    run(FIXTURE, db, "150", "11")
    type_outside_text(db)
    # LÍNEA CEDRO (plant 2) disagrees with everything: a hot spot far below the site.
    with sqlite3.connect(db) as c:
        c.execute("UPDATE tbl_app_datos SET " + ", ".join(
            f"P{n} = CASE WHEN P{n} = 0 THEN 0 ELSE 1 END" for n in range(1, 59)) +
            " WHERE Planta = 2")
    # A staff list of plant totals and shift totals: the summary and the tables give each plant's
    # and shift's rate.
    staff = os.path.join(tmp, "plantilla.csv")
    with open(staff, "w", encoding="utf-8") as f:
        f.write("Planta;Turno;Plantilla\n" + "".join(f"{p};;35\n" for p in range(1, 7)) +
                "".join(f";{s};30\n" for s in (1, 2, 4, 5, 6, 7, 8)))
    run(REPORT, "--html", page, "--min-grupo", str(MIN_GROUP), "--registro",
        os.path.join(tmp, "registro.json"), "--plantilla", staff, db)
    url = "file://" + page
    source = open(page, encoding="utf-8").read()

    # Self-contained: nothing to run, nothing to fetch.
    check("<script" not in source.lower(), "the page holds a script")
    check(not re.search(r"https?://|<link|<img|@import|url\((?!#)", source),
          "the page refers to something outside itself")

    dom = Dom()
    dom.feed(chromium(url, "--dump-dom").decode("utf-8"))
    svgs = [e for e in dom.elements if e["tag"] == "svg"]
    bars = [e for e in svgs if e["attrs"].get("class") == "bar"]
    heat = [e for e in svgs if e["attrs"].get("class") == "heat"]
    check(len(bars) == 7 + 58 + 10, f"{len(bars)} bars: 7 topics, 58 questions, 10 services")
    check(len(heat) == 6, f"{len(heat)} heat maps: plant, shift, classification, department, "
          "plant and shift, department and shift")
    check(dom.text_by_id.get("total", "").strip() == "150", "the total is not 150")

    # One question's figures against the database, read independently.
    connection = sqlite3.connect(db)
    for key in ("P1", "P9", "P40"):
        answers = [v for (v,) in connection.execute(f"SELECT {key} FROM tbl_app_datos WHERE Id <> ?",
                                                     (DAMAGED_ID,)) if v]
        counts = {band: sum(1 for v in answers if v in values)
                  for band, values in (("desfavorable", (1, 2)), ("neutral", (3,)),
                                       ("favorable", (4, 5)))}
        shares = {band: count / len(answers) for band, count in counts.items()}
        mean = (200 * sum(answers) + len(answers)) // (2 * len(answers))  # hundredths, half up
        text = " ".join(dom.text_by_id.get("q-" + key, "").split())
        check(f"n = {len(answers)}" in text, f"{key}: base {len(answers)} not in {text!r}")
        for band, count in counts.items():
            percent = (200 * count + len(answers)) // (2 * len(answers))  # half up, exactly
            check(f"{band} {percent} %" in text, f"{key}: {band} {percent} % not in {text!r}")
        check(f"media {mean // 100},{mean % 100:02d}" in text, f"{key}: mean {mean} missing")
        rects = {e["attrs"].get("data-band"): float(e["attrs"]["width"])
                 for e in dom.elements if e["tag"] == "rect" and e["owner"] == "q-" + key}
        for band, share in shares.items():
            check(abs(rects.get(band, -1) - share * 100) < 0.01,
                  f"{key}: the {band} bar is {rects.get(band)} wide, not {share * 100:.2f}")
        # Diverging: unfavourable ends where neutral starts, left of the axis at 100.
        check(rects["neutral"] / 2 < 100.01, f"{key}: the bars are not centred")

    # The summary leads: the first section, its figures as worked out from the rows.
    headings = [e.get("text", "").strip() for e in dom.elements if e["tag"] == "h2"]
    check(headings[:1] == ["Resumen"], f"the first section is {headings[:1]}")
    check("Respondieron 150 personas" in " ".join(dom.text_by_id.get("resumen-respuestas",
                                                                       "").split()),
          f"the summary's respondents: {dom.text_by_id.get('resumen-respuestas')!r}")
    shares = {}
    for number in range(1, 59):
        answers = [v for (v,) in connection.execute(
            f"SELECT P{number} FROM tbl_app_datos WHERE Id <> ?", (DAMAGED_ID,)) if v]
        shares[number] = Fraction(sum(v >= 4 for v in answers), len(answers))
    engaged = [v for key in range(1, 7) for (v,) in connection.execute(
        f"SELECT P{key} FROM tbl_app_datos WHERE Id <> ?", (DAMAGED_ID,)) if v]
    index = Fraction(sum(v >= 4 for v in engaged), len(engaged))
    percent = (200 * index.numerator + index.denominator) // (2 * index.denominator)
    # On 150 respondents the audit cannot show the plants or shifts beside the departments (some
    # respondents would be counted alike by too few figures): the rates then say each is held
    # back (results_staff_rates reads shown rates back).
    for column in ("Planta", "Turno"):
        rates = " ".join(dom.text_by_id.get(f"resumen-tasa-{column}", "").split())
        check(rates.startswith(f"Por {column.lower()}: ") and
              ("%" in rates or "reservado" in rates or "menos de" in rates),
              f"the summary's rates per {column.lower()}: {rates!r}")
    engagement = " ".join(dom.text_by_id.get("resumen-compromiso", "").split())
    check(f"{percent} %" in engagement, f"engagement index {percent} % not in {engagement!r}")
    ranked = sorted(shares, key=lambda n: (-shares[n], n))

    def numbers(list_id):
        return [int(re.match(r"\s*(\d+)\.", t).group(1)) for t in dom.texts("li", list_id)]

    check(numbers("resumen-fuertes") == ranked[:5],
          f"strongest {numbers('resumen-fuertes')}, worked out {ranked[:5]}")
    check(numbers("resumen-debiles") == ranked[-5:][::-1],
          f"weakest {numbers('resumen-debiles')}, worked out {ranked[-5:][::-1]}")

    # Heat maps: every shown cell a percentage, every hidden one says why; a row never hides
    # exactly one group, or it could be worked out from the total.
    cells = [e for e in dom.elements if e["attrs"].get("class") == "cell"]
    states = [e["attrs"].get("data-state") for e in cells]
    check(states.count("small") > 0 and states.count("complement") > 0,
          f"the fixture hid no cell: {set(states)}")
    for cell in cells:
        text = cell.get("text", "")
        state = cell["attrs"].get("data-state")
        expected = {"shown": "%", "small": f"menos de {MIN_GROUP}", "complement": "reservado",
                    "empty": "—", "site": "%"}[state]
        check(expected in text, f"a {state} cell reads {text!r}")

    # Hot spots: the site's row first in every map, not coloured; each shown cell coloured by the
    # band of the difference it writes; LÍNEA CEDRO's cells at the low end; the legend.
    bands = [(-10**9, -10, "#8c510a"), (-9, -5, "#d8b365"), (-4, -2, "#f6e8c3"),
             (-1, 1, "#f5f5f5"), (2, 4, "#c7eae5"), (5, 9, "#5ab4ac"), (10, 10**9, "#01665e")]
    check(states.count("site") == 6 * 7, f"{states.count('site')} site cells, not 6 maps x 7")
    rects = [e for e in dom.elements if e["tag"] == "rect" and "g.cell" in e["parents"]]
    coloured = 0
    check(len(rects) == len(cells), f"{len(rects)} cell rectangles for {len(cells)} cells")
    for cell, rect in zip(cells, rects):
        state = cell["attrs"].get("data-state")
        fill = rect["attrs"].get("fill", "").lower()
        text = cell.get("text", "")
        if state == "site":
            check(fill == "#ffffff", f"a site cell is coloured {fill}")
        elif state == "shown":
            found = re.search(r"%\s*total ([+−]?\d+)\s*$", text)
            check(found is not None, f"a shown cell writes no difference: {text!r}")
            if found:
                # Coloured by its band where the difference is beyond chance, else left white.
                points = int(found.group(1).replace("−", "-"))
                band = next(b[2] for b in bands if b[0] <= points <= b[1])
                check(fill in (band, "#ffffff"),
                      f"a cell {points} points off the site is {fill}, not {band}")
                coloured += fill != "#ffffff"
    check(0 < coloured < len(cells), f"{coloured} of {len(cells)} cells coloured")
    cedro = [(c, r) for c, r in zip(cells, rects)
             if c.get("text", "").startswith("LÍNEA CEDRO") and c["attrs"].get("data-state") == "shown"]
    check(states.count("shown") >= 20, f"only {states.count('shown')} cells shown")
    for c, r in cedro:
        check(r["attrs"].get("fill") == "#8c510a",
              f"LÍNEA CEDRO far below the site is {r['attrs'].get('fill')}: {c.get('text')!r}")
    legend = " ".join(e.get("text", "") for e in dom.elements if e["attrs"].get("id") == "leyenda-grupos")
    legend = " ".join(legend.split())
    for words in ("10 puntos o más por debajo", "10 puntos o más por encima", "«—»",
                  f"«menos de {MIN_GROUP}»", "«reservado»"):
        check(words in legend, f"the legend lacks {words!r}: {legend!r}")

    # Comments by theme: a count per theme, then each theme's comments, each text once within
    # it, a repeated one with its number; a comment under each of its themes, the most commented
    # theme first, "Otros" last.
    for column in ("Comentarios", "Comentarios2"):
        key = "c-" + column
        themes = {}
        for e in dom.elements:
            if e["tag"] == "div" and re.fullmatch(f"tema-{column}-\\d+", e["attrs"].get("id", "")):
                heading = dom.texts("h4", e["attrs"]["id"])
                themes[heading[0] if heading else None] = dom.texts("li", e["attrs"]["id"])
        names = list(themes)
        check(len(names) >= 3 and names[-1] == "Otros", f"{key}: themes {names}")
        for name, texts in themes.items():
            check(texts and len(set(texts)) == len(texts), f"{key}: {name} lists {texts}")
        cells = dom.texts("td", "temas-" + column)
        table = dict(zip(cells[0::2], cells[1::2]))
        check(list(table) == names, f"{key}: the count per theme names {list(table)}")
        for name, texts in themes.items():
            total = sum(int(m.group(1)) if (m := re.search(r" \((\d+) veces\)$", t)) else 1
                        for t in texts)
            check(table.get(name) == str(total), f"{key}: {name} counts {table.get(name)}, "
                                                  f"its comments {total}")
        listed = [t for texts in themes.values() for t in texts]
        check(any(re.search(r" \(\d+ veces\)$", t) for t in listed),
              f"{key}: no repeated comment with its number: {listed}")
        # One comment under two themes, one under none.
        both = [n for n, texts in themes.items()
                if any(t.startswith("Más capacitación") for t in texts)]
        # The boss question has themes of its own, without "Seguridad".
        expected = {"Seguridad", "Capacitación"} if column == "Comentarios" else {"Capacitación"}
        check(set(both) == expected and len(both) == len(expected),
              f"{key}: 'Más capacitación en seguridad' under {both}")
        counts = [int(table[n]) for n in names if n != "Otros"]
        check(counts == sorted(counts, reverse=True), f"{key}: themes not by count: {table}")
        # Text from outside, exactly as typed (given twice, so listed once with its number).
        check(COMMENT + " (2 veces)" in themes.get("Otros", []),
              f"{key}: {COMMENT!r} not among the comments")

    # What goes along with engagement: ten questions, rho and favourable share each, and the
    # warning that association is not cause.
    drivers = [e for e in dom.elements if e["tag"] == "tr" and e["owner"] == "asociaciones"
               and "data-key" in e["attrs"]]
    check(len(drivers) == 10, f"{len(drivers)} questions associated with engagement")
    for row in drivers:
        check(re.search(r"[\u2212]?[01],\d\d\s*\d+\u00a0%", row.get("text", "")),
              f"an association reads {row.get('text')!r}")
    themes = [e for e in dom.elements if e["tag"] == "tr" and e["owner"] == "asociaciones-temas"
              and "data-tema" in e["attrs"]]
    marked = [e["attrs"].get("class") == "actuar" for e in themes]
    check(len(themes) >= 5 and sum(marked) <= len(themes) // 2,
          f"topics marked to act on first: {marked}")
    for row, mark in zip(themes, marked):
        check(("Actuar primero" in row.get("text", "")) == mark,
              f"a row marked {mark} reads {row.get('text')!r}")
    check("Asociación no es causa" in dom.text_by_id.get("compromiso", ""),
          "the page does not say that association is not cause")
    check(STATION in dom.texts("td", "part-estacion"),
          f"the workstation {STATION!r} is not in {dom.texts('td', 'part-estacion')}")
    # Workstations in the order people count them: M2- before M10-.
    numbered = [int(m.group(1)) for t in dom.texts("td", "part-estacion")
                if (m := re.fullmatch(r"M(\d+)-", t))]
    check(len(numbered) >= 10 and numbered == sorted(numbered),
          f"the workstations come as {numbered}")
    # The damaged row is counted, and its Id is nowhere on the page.
    check("1 respuesta guarda" in dom.text_by_id.get("danados", ""),
          f"the damaged rows read {dom.text_by_id.get('danados')!r}")
    check("M%1" not in source, "the damaged row's Id is on the page")

    # A PNG of the charts for the guides, and a check that the bars were painted.
    os.makedirs(SHOTS, exist_ok=True)
    shot = os.path.join(SHOTS, "report.png")
    whole = os.path.join(tmp, "whole.png")
    # Tall enough to reach the first bar below the summary and the participation tables.
    chromium(url, "--window-size=820,8000", "--hide-scrollbars", f"--screenshot={whole}")
    colours = run("convert", whole, "-unique-colors", "txt:-").stdout.decode().upper()
    for name, colour in (("favourable", "#1B9E77"), ("unfavourable", "#D95F02"),
                         ("neutral", "#B8B8B8")):
        check(colour in colours, f"no {name} colour painted in the screenshot")
    # The screenshot starts a little above the first bar painted: the topics' heading.
    box = run("convert", whole, "-fill", "black", "+opaque", "#1B9E77", "-format", "%@",
              "info:").stdout.decode()
    first_bar = int(re.fullmatch(r"\d+x\d+\+\d+\+(\d+)", box.strip()).group(1))
    run("convert", whole, "-crop", f"820x1000+0+{max(0, first_bar - 230)}", "+repage",
        "-colors", "64", "-define", "png:compression-level=9", shot)
    # The first screens of the site's page and of a plant's area page as a reader opens them, for
    # the facilitator's guide. The generation time, the one thing on a page that changes from run
    # to run, is fixed in the copy each is made from, so that a picture changes only when the
    # program's page does. The area pages come from a report of their own, its own ledger.
    def first_screen(text, picture):
        generated = re.search(r"Generado el \d\d/\d\d/\d{4} \d\d:\d\d", text)
        check(generated is not None, f"the page of {picture} does not say when it was generated")
        if generated:
            fixed = os.path.join(tmp, "inicio.html")
            with open(fixed, "w", encoding="utf-8") as f:
                f.write(text.replace(generated.group(0), "Generado el 01/12/2026 09:00"))
            chromium("file://" + fixed, "--window-size=820,900", "--hide-scrollbars",
                     f"--screenshot={os.path.join(SHOTS, picture)}")

    first_screen(source, "report-first-screen.png")
    areas = os.path.join(tmp, "areas")
    shutil.copy(os.path.join(tmp, "registro.json"), os.path.join(tmp, "registro-areas.json"))
    run(REPORT, "--html", os.path.join(tmp, "con-areas.html"), "--min-grupo", str(MIN_GROUP),
        "--registro", os.path.join(tmp, "registro-areas.json"), "--plantilla", staff,
        "--por", "Planta", "--por", "Departamento", "--carpeta", areas, db)
    # The guides show the first area page whose count is shown (the audit may hide plants).
    shown = [n for n in sorted(os.listdir(areas)) if re.search(
        r'<b id="total">\d', open(os.path.join(areas, n), encoding="utf-8").read())]
    check(shown, f"no area page with figures: {os.listdir(areas)}")
    if shown:
        first_screen(open(os.path.join(areas, shown[0]), encoding="utf-8").read(),
                     "report-area.png")

    # A phone: 400 pixels wide, nothing cut, the heat maps scrolling in their own boxes with the
    # group names kept in view.
    layout = framed(source, 400, os.path.join(tmp, "telefono.html"))
    check(layout is not None, "the phone measurement did not run")
    if layout:
        check(layout["vw"] == 400, f"the phone viewport is {layout['vw']} pixels wide")
        check(layout["page"] <= layout["vw"], f"the page is {layout['page']} pixels wide on a phone")
        check(not layout["out"], f"cut on a phone: {layout['out'][:5]}")
        check(len(layout["names"]) >= 4 and all(n["scrolled"] > 0 for n in layout["names"]),
              f"the heat maps do not scroll in their boxes on a phone: {layout['names']}")
        check(all(abs(n["left"]) < 1 and n["width"] > 0 for n in layout["names"]),
              f"the group names scroll away with the heat map: {layout['names']}")
        check(any(len(set(c)) < len(c) for c in layout["comments"]),
              "on screen no comment is listed under two themes: the print check below is void")
    # Printed: the print rules as a page 688 pixels wide (A4 less its margins) lays them out;
    # the heat maps shrink to fit, names and grid alike, so each name stays beside its row.
    layout = framed(source.replace("@media print{", "@media all{"), 688,
                    os.path.join(tmp, "impreso.html"))
    check(layout is not None and not layout["out"] and layout["page"] <= 688,
          f"cut on paper: {layout}")
    check(layout is not None and all(n["rows"] < 0.5 for n in layout["names"]),
          f"printed, the group names and the grid differ in height: {layout}")
    check(layout is not None and all(len(set(c)) == len(c) for c in layout["comments"]),
          "printed, a comment is listed twice")

    # Printable on A4.
    pdf = os.path.join(tmp, "informe.pdf")
    chromium(url, "--no-pdf-header-footer", f"--print-to-pdf={pdf}")
    boxes = pages(pdf)
    check(len(boxes) > 1, "the report prints on one page or none")
    # Every printed page says what it is and where it stands, in its margins: the survey's name,
    # the day the report was made and "Página N de M", read from the PDF by poppler's pdftotext.
    printed = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True,
                             capture_output=True, text=True).stdout.split("\f")
    printed = [text for text in printed if text.strip()]
    made = re.search(r"Generado el (\d\d/\d\d/\d{4} \d\d:\d\d)", source)
    for number, text in enumerate(printed, 1):
        check(f"Página {number} de {len(printed)}" in text,
              f"printed page {number} of {len(printed)} does not say so")
        check("Resultados de la encuesta" in text and made is not None and made.group(1) in text,
              f"printed page {number} does not name the survey and the day it was made")
    check(len(printed) == len(boxes), f"{len(printed)} printed pages read, {len(boxes)} in the PDF")
    # The summary, when the page has one, is page one: the page cut after it prints on one
    # page, and the print rules break the page after it.
    summary = source.find('<section id="resumen"')
    if summary >= 0:
        first = os.path.join(tmp, "resumen.html")
        with open(first, "w", encoding="utf-8") as f:
            f.write(source[:section_end(source, summary)] + "</main></body></html>")
        chromium("file://" + first, "--no-pdf-header-footer",
                 f"--print-to-pdf={first}.pdf")
        check(len(pages(first + ".pdf")) == 1,
              f"the summary prints on {len(pages(first + '.pdf'))} pages")
        check(re.search(r"@media print\{[^@]*#resumen\{break-after:page", source),
              "nothing breaks the printed page after the summary")
    check(all(abs(float(w) - 595.3) < 1.5 and abs(float(h) - 841.9) < 1.5 for w, h in boxes),
          f"pages are not A4: {set(boxes)}")

finish("report in the browser")
