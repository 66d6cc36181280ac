#!/usr/bin/python3
"""Response rates with --plantilla, per department, plant, shift and crew, against the database
read with Python's own sqlite3 module, over a table of staff lists: HR's roster summed per
department x plant x shift, the same people as separate department, plant and shift totals, and a
file of department and headcount as every earlier version took it. Wherever the figures file, the
summary or a participation table shows a count, its rate is the database's count over the list's
headcount, rounded half away from zero; where the count is hidden ("menos de N", "reservado"), so
is the rate. A malformed line, an unknown plant and a list that counts people twice are refused
with exit status 1 and nothing written."""
import html
import json
import os
import re
import sqlite3
import sys
import tempfile
import unicodedata

from checks import check, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
MIN_GROUP = 5
DIMENSIONS = ("Departamento", "Planta", "Turno")


def percent(part, whole):
    """A whole percent, half away from zero, in integers."""
    return (200 * part + whole) // (2 * whole)


def plain(text):
    """Without accents, as the codebook's captions are."""
    return "".join(c for c in unicodedata.normalize("NFD", text) if not unicodedata.combining(c))


def count_text(n):
    """As Spanish writes a count: a point between thousands from five digits on."""
    return f"{n:,}".replace(",", ".") if n >= 10000 else str(n)


def page_text(fragment):
    """A fragment of the page as read: tags dropped, entities read, runs of spaces made one (a
    no-break space kept)."""
    return re.sub(r"[ \t\r\n]+", " ", html.unescape(re.sub(r"<[^>]+>", "", fragment))).strip()


def index_of(column):
    """Where a breakdown's groups are in a (department, plant, shift) key."""
    return {"Departamento": (0,), "Planta": (1,), "Turno": (2,), "Planta-Turno": (1, 2),
            "Departamento-Turno": (0, 2)}[column]


def summed(counts, column):
    """Counts by (department, plant, shift) summed per group of a breakdown."""
    result = {}
    for key, n in counts.items():
        group = tuple(key[i] for i in index_of(column))
        result[group] = result.get(group, 0) + n
    return result


class Survey:
    """A generated database, and the roster of its site: every crew of every department that
    someone answered in, with a few more people than answered; LINEA SAUCE (plant 5) with fewer,
    so that its list is out of date; and people of CALIDAD where nobody of it answered. Each
    department is in one plant."""

    def __init__(self, db, count, seed, change):
        run(FIXTURE, db, str(count), str(seed))
        connection = sqlite3.connect(db)
        with connection:
            # Each department in one plant, as on a site (never CALIDAD, place 12), so that the
            # audit can show crews beside the single breakdowns.
            connection.execute(
                "UPDATE tbl_app_datos SET Departamento = Planta + 10 + (Planta >= 2)")
            connection.execute(change)
        self.rows = connection.execute(
            "SELECT Departamento, Planta, Turno FROM tbl_app_datos").fetchall()
        connection.close()
        self.db = db
        self.answered = {}
        for key in self.rows:
            self.answered[key] = self.answered.get(key, 0) + 1
        self.roster = {}
        for (d, p, s), n in self.answered.items():
            self.roster[(d, p, s)] = n - 1 if p == 5 else n + (d + 2 * p + 3 * s) % 4
        for s in (1, 2, 4):
            self.roster.setdefault((12, 2, s), 3)
        self.staff = sum(self.roster.values())

    def crossed(self):
        """HR's roster, a line per department x plant x shift."""
        return "departamento;PLANTA;Turno;Personas\n" + "".join(
            f"{spelt('Departamento', d, i)};{spelt('Planta', p, i + 1)};"
            f"{spelt('Turno', s, i + 2)};{n}\n"
            for i, ((d, p, s), n) in enumerate(sorted(self.roster.items())))

    def separate(self):
        """The same people as department, plant and shift totals, a line each."""
        text = "Planta,Turno,Departamento,Plantilla\n"
        for column, cell in (("Planta", 0), ("Turno", 1), ("Departamento", 2)):
            for (value,), n in sorted(summed(self.roster, column).items()):
                cells = ["", "", ""]
                cells[cell] = spelt(column, value, value)
                text += ",".join(cells) + f",{n}\n"
        return text

    def two_columns(self):
        """Department and headcount, as every earlier version took it."""
        return "\ufeffDepartamento;Plantilla\r\n" + "".join(
            f"{captions[('Departamento', d)]};{n}\r\n"
            for (d,), n in sorted(summed(self.roster, "Departamento").items()))


captions = {}  # (column, value) -> the codebook's caption


def spelt(column, value, how):
    """A group as an HR office might type it: its caption in another case and with accents, or
    its stored number."""
    caption = captions[(column, value)]
    if how % 3 == 0:
        return str(value)
    caption = caption.replace("LINEA", "LÍNEA").replace("PRODUCCION", "PRODUCCIÓN")
    return caption.title() if how % 3 == 1 else caption.lower()


with tempfile.TemporaryDirectory() as tmp:
    # A site where every plant and shift and most crews are shown (one crew of two hidden), and
    # one where OFICINAS (plant 6) keeps two people, so that its count, and its rate, is hidden.
    site = Survey(os.path.join(tmp, "site.mdb"), 6000, 21,
                  "UPDATE tbl_app_datos SET Turno = 1 WHERE Planta = 6 AND Turno = 7 AND rowid "
                  "NOT IN (SELECT rowid FROM tbl_app_datos WHERE Planta = 6 AND Turno = 7 "
                  "LIMIT 2)")
    small = Survey(os.path.join(tmp, "small.mdb"), 3000, 33,
                   "UPDATE tbl_app_datos SET Planta = 1 WHERE Planta = 6 AND rowid NOT IN "
                   "(SELECT rowid FROM tbl_app_datos WHERE Planta = 6 LIMIT 2)")
    book_file = os.path.join(tmp, "libro.csv")
    run(REPORT, "--libro", book_file, site.db)
    with open(book_file, encoding="utf-8-sig") as f:
        for line in f.read().splitlines()[1:]:
            cells = line.split(",")
            if cells[0] in DIMENSIONS:
                captions[(cells[0], int(cells[-2]))] = cells[-1]

    # Each case: its name, the file, and the breakdowns given headcounts (None: refused, with
    # what the error says).
    cases = [
        ("department x plant x shift", site, site.crossed(),
         ("Departamento", "Planta", "Turno", "Planta-Turno", "Departamento-Turno")),
        ("separate totals", site, site.separate(), ("Departamento", "Planta", "Turno")),
        ("department and headcount, as before", site, site.two_columns(), ("Departamento",)),
        ("a plant of two", small, small.crossed(),
         ("Departamento", "Planta", "Turno", "Planta-Turno", "Departamento-Turno")),
        ("a malformed line", site, site.crossed() + "PRODUCCION;LINEA ROBLE;7\n",
         "expected a department, a plant, a shift and a headcount"),
        ("an unknown plant", site, site.crossed() + "PRODUCCION;Línea Nogal;A;4\n",
         'no plant "Línea Nogal"'),
        ("people counted twice", site, site.crossed() + "CALIDAD;;;40\n", "counted twice"),
    ]
    seen = {"rates": 0, "hidden": 0, "crews": 0, "beyond": 0, "hidden in the summary": 0}
    for name, survey, text, given in cases:
        case = os.path.join(tmp, name.replace(" ", "_"))
        os.makedirs(case)
        staff_file = os.path.join(case, "plantilla.csv")
        with open(staff_file, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        page_file = os.path.join(case, "informe.html")
        figures_file = os.path.join(case, "cifras.json")
        ledger = os.path.join(case, "registro.json")
        args = (REPORT, "--html", page_file, "--cifras", figures_file, "--registro", ledger,
                "--plantilla", staff_file, "--min-grupo", str(MIN_GROUP), survey.db)
        if isinstance(given, str):
            result = run(*args, expect=1)
            check(given in result.stderr and "plantilla.csv" in result.stderr,
                  f"{name}: the error says {result.stderr!r}")
            check(sorted(os.listdir(case)) == ["plantilla.csv"],
                  f"{name}: written {sorted(os.listdir(case))}")
            continue

        run(*args)
        with open(figures_file, encoding="utf-8") as f:
            figures = json.load(f)
        with open(page_file, encoding="utf-8") as f:
            page = f.read()
        check(figures["respuestas"] == len(survey.rows),
              f"{name}: {figures['respuestas']} responses")
        expected = {}  # (breakdown, group) -> (people, headcount)
        for column in given:
            counts = summed(survey.answered, column)
            for group, n in summed(survey.roster, column).items():
                expected[(column, group)] = (counts.get(group, 0), n)
        for group in figures["grupos"]:
            filtro = group["filtro"]
            if not filtro or "Estacion" in filtro:
                continue
            column = "-".join(filtro)
            key = (column, tuple(filtro.values()))
            if key not in expected:
                check("plantilla" not in group and "tasa" not in group,
                      f"{name}: {filtro} has a headcount {group}")
                continue
            people, headcount = expected[key]
            check(group.get("plantilla") == headcount,
                  f"{name}: {filtro} headcount {group.get('plantilla')}, not {headcount}")
            if group["personas"] is None:
                seen["hidden"] += 1
                check("tasa" not in group and "plantilla_desactualizada" not in group,
                      f"{name}: {filtro} shows a rate beside a hidden count {group}")
                continue
            check(group["personas"] == people, f"{name}: {filtro} {group['personas']} people")
            check(group.get("tasa") == percent(people, headcount),
                  f"{name}: {filtro} rate {group.get('tasa')}, not {percent(people, headcount)}")
            check(group.get("plantilla_desactualizada", False) == (people > headcount),
                  f"{name}: {filtro} out of date is {group.get('plantilla_desactualizada')}")
            seen["rates"] += 1
            seen["crews"] += column in ("Planta-Turno", "Departamento-Turno")
            seen["beyond"] += people > headcount

        # The summary: the site's rate, then each plant's and each shift's as the tables give
        # them, a hidden count's words in place of its rate.
        site = re.search(r'<p id="resumen-tasa">(.*?)</p>', page)
        check(site and page_text(site.group(1)) == f"Tasa de respuesta: "
              f"{percent(len(survey.rows), survey.staff)}\u00a0% de {count_text(survey.staff)} "
              "personas en la plantilla.",
              f"{name}: the site's rate {site and page_text(site.group(1))!r}")
        for column, word in (("Planta", "planta"), ("Turno", "turno")):
            line = re.search(fr'<p class="tasas" id="resumen-tasa-{column}">(.*?)</p>', page)
            table = re.search(fr'<table id="part-{column}">(.*?)</table>', page)
            if column not in given:
                check(line is None, f"{name}: a summary of rates per {word}")
                check(table and "Tasa de respuesta" not in table.group(1),
                      f"{name}: rates in the {word} table")
                continue
            check(line is not None, f"{name}: no summary of rates per {word}")
            if line is None:
                continue
            summary = {}
            for item in page_text(line.group(1)).removeprefix(f"Por {word}: ").removesuffix(
                    ".").split(" · "):
                caption = next((c for (k, v), c in captions.items() if k == column and
                                plain(item).startswith(c + " ")), None)
                summary[caption] = plain(item)[len(caption or "") + 1:]
            rows_of = {page_text(m.group(1)): [page_text(c) for c in m.groups()[1:]]
                       for m in re.finditer(r"<tr><td>(.*?)</td><td[^>]*>(.*?)</td><td[^>]*>"
                                            r"(.*?)</td><td[^>]*>(.*?)</td></tr>", table.group(1))}
            for (k, value), caption in captions.items():
                if k != column:
                    continue
                people, headcount = expected[(column, (value,))]
                figure = next(g for g in figures["grupos"] if g["filtro"] == {column: value})
                count, listed, rate = next(r for c, r in rows_of.items() if plain(c) == caption)
                if figure["personas"] is None:
                    seen["hidden in the summary"] += 1
                    check(summary.get(caption) in (f"menos de {MIN_GROUP}", "reservado") and
                          summary[caption] == count and rate == "—",
                          f"{name}: {caption} hidden reads {summary.get(caption)!r}, "
                          f"in the table {count!r} {rate!r}")
                    continue
                words = f"{percent(people, headcount)}\u00a0%"
                if people > headcount:
                    words += " (plantilla desactualizada)"
                check(summary.get(caption) == words and rate == words and
                      listed == count_text(headcount) and count == count_text(people),
                      f"{name}: {caption} reads {summary.get(caption)!r}, in the table "
                      f"{count!r} {listed!r} {rate!r}, not {words!r}")

    # Not a vacuous pass: rates shown and hidden, crews among them, a list out of date.
    check(seen["rates"] >= 30 and seen["hidden"] >= 3 and seen["crews"] >= 5 and
          seen["beyond"] >= 2 and seen["hidden in the summary"] >= 1, f"what was checked: {seen}")
    print(f"rates checked: {seen}")

finish("staff list rates")
