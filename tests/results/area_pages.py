#!/usr/bin/python3
"""The area pages (--por, --alcance, --carpeta) against the database read with Python's own
sqlite3 module: one page per group someone belongs to, the site's page linking each; every
question's and topic's figures of the group as the database gives them, the whole site's share
beside each with the difference in points, and "(significativa)" exactly where a two-proportion
z test of the group against the rest of the site reaches 1.96; every topic figure equal to the
figures file's for the same group, so that the pages publish no group the audit did not check. A
department of two people gets a page that says why it shows nothing. Bad columns, groups and
folders are refused with nothing written and the ledger untouched; the shared pages take the
umask's mode, the ledger stays its owner's."""
import csv
import hashlib
import html
import json
import math
import os
import re
import sqlite3
import stat
import subprocess
import sys
import tempfile
import unicodedata

from checks import check, run, finish

REPORT, FIXTURE = sys.argv[1], sys.argv[2]
MIN_GROUP = 5
# The survey's name, with what could end a CSS string or the style sheet.
TITLE = 'Clima "2026" </style><b>\\ noviembre'


def percent(part, whole):
    """A whole percent, half away from zero, in integers."""
    return (200 * part + whole) // (2 * whole)


def points(part, whole, part2, whole2):
    """The difference of two shares in whole points, half away from zero, exactly."""
    num, den = 100 * (part * whole2 - part2 * whole), whole * whole2
    sign = -1 if num < 0 else 1
    return sign * ((2 * abs(num) + den) // (2 * den))


def page_text(fragment):
    return re.sub(r"\s+", " ", html.unescape(re.sub(r"<[^>]+>", "", fragment))).strip()


def number(text):
    return int(text.replace(".", ""))


def z_score(fav_a, base_a, people_a, fav_b, base_b, people_b):
    pa, pb = fav_a / base_a, fav_b / base_b
    pooled = (pa * people_a + pb * people_b) / (people_a + people_b)
    variance = pooled * (1 - pooled) * (1 / people_a + 1 / people_b)
    return None if variance <= 0 else (pa - pb) / math.sqrt(variance)


def figures(rows, keys):
    """(favourable, base, people) of a question or a topic's questions over the rows."""
    answers = [r[k] for r in rows for k in keys if r[k] != 0]
    people = sum(1 for r in rows if any(r[k] != 0 for k in keys))
    return sum(1 for v in answers if v >= 4), len(answers), people, answers


def slug(text):
    """A caption in a file name: lower case, accents dropped, a '-' between words."""
    text = unicodedata.normalize("NFD", text.lower())
    text = "".join(c for c in text if not unicodedata.combining(c))
    return "-".join(re.findall(r"[a-z0-9]+", text))


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


with tempfile.TemporaryDirectory() as tmp:
    os.environ["XDG_DATA_HOME"] = tmp
    db = os.path.join(tmp, "DBEncuesta.mdb")
    run(FIXTURE, db, "3000", "31")
    connection = sqlite3.connect(db)
    with connection:
        # Each department in one plant, as on a site, so that the audit can show plants, shifts
        # and departments together; then department 12 of two people: its page shows nothing and
        # says why.
        connection.execute("UPDATE tbl_app_datos SET Departamento = Planta + 10 + (Planta >= 2)")
        connection.execute("UPDATE tbl_app_datos SET Departamento = 12 WHERE rowid IN "
                           "(SELECT rowid FROM tbl_app_datos WHERE Planta = 1 LIMIT 2)")
    columns = [row[1] for row in connection.execute("PRAGMA table_info(tbl_app_datos)")]
    rows = [dict(zip(columns, r)) for r in connection.execute("SELECT * FROM tbl_app_datos")]
    connection.close()

    site_file, figures_file = os.path.join(tmp, "informe.html"), os.path.join(tmp, "cifras.json")
    book_file, ledger = os.path.join(tmp, "libro.csv"), os.path.join(tmp, "registro.json")
    folder = os.path.join(tmp, "areas")
    os.umask(0o022)
    common = ["--min-grupo", str(MIN_GROUP), "--registro", ledger]

    # Refusals first: nothing is written, no ledger made.
    for args, status, said in [
            (["--por", "Edad"], 2, "no column Edad"),
            (["--por", "Departamento,Clasificacion"], 2, "no breakdown by"),
            (["--alcance", "Departamento=COCINA"], 2, "no Departamento COCINA"),
            (["--alcance", "Departamento"], 2, "COLUMN=GROUP"),
            (["--por", "Planta"], 2, "--carpeta"),
    ]:
        carpeta = ["--carpeta", folder] if args[0] != "--por" or args[1] != "Planta" else []
        result = run(REPORT, "--html", site_file, *common, *args, *carpeta, db, expect=status)
        check(said in result.stderr, f"{args}: {result.stderr.strip()}")
        check(not os.path.exists(site_file) and not os.path.exists(ledger) and
              not os.path.exists(folder), f"{args}: something was written")
    blocker = os.path.join(tmp, "fichero")
    open(blocker, "w").close()
    result = run(REPORT, "--html", site_file, *common, "--por", "Planta", "--carpeta",
                 os.path.join(blocker, "areas"), db, expect=1)
    check("Cannot write" in result.stderr, f"a folder under a file: {result.stderr.strip()}")
    check(not os.path.exists(site_file) and not os.path.exists(ledger), "written beside a failure")

    run(REPORT, "--html", site_file, "--cifras", figures_file, "--libro", book_file, *common,
        "--por", "Departamento", "--por", "Turno,Planta", "--alcance", "Clasificacion=1",
        "--carpeta", folder, "--titulo", TITLE, db)
    before = digest(ledger)

    with open(book_file, encoding="utf-8-sig", newline="") as f:
        book = list(csv.DictReader(f))
    topics = {}
    for row in book:
        if row["Columna"].startswith("P") and row["Columna"][1:].isdigit() and row["Página"]:
            keys = topics.setdefault(row["Página"], [])
            if row["Columna"] not in keys:
                keys.append(row["Columna"])
    captions = {}
    for row in book:
        if row["Columna"] in ("Departamento", "Planta", "Turno", "Clasificacion") and row["Valor"]:
            captions.setdefault(row["Columna"], {})[int(row["Valor"])] = row["Etiqueta"]
    with open(figures_file, encoding="utf-8") as f:
        groups = {tuple(sorted(g["filtro"].items())): g for g in json.load(f)["grupos"]}
    with open(site_file, encoding="utf-8") as f:
        site_page = f.read()

    def file_name(key):
        return "-".join([slug(c) for c, _ in key] + [slug(captions[c][v]) for c, v in key]) + \
            ".html"

    def mode(path):
        return stat.S_IMODE(os.stat(path).st_mode)

    check(mode(site_file) == 0o644 and mode(figures_file) == 0o644,
          f"the shared outputs are {oct(mode(site_file))}, {oct(mode(figures_file))}")
    check(mode(ledger) == 0o600, f"the ledger is {oct(mode(ledger))}")

    # The name heads every page and every printed page, escaped for the page and for CSS alike.
    escaped_css = "".join(c if c.isascii() and (c.isalnum() or c == " ") else f"\\{ord(c):x} "
                          for c in TITLE)
    for text in [site_page] + [open(os.path.join(folder, n), encoding="utf-8").read()
                               for n in os.listdir(folder)]:
        style = text[text.index("<style>"):text.index("</style>")]
        check(f'@top-left{{content:"{escaped_css}' in style and "</style><b>" not in text and
              f"<h1>{html.escape(TITLE, quote=True).replace('&#x27;', chr(39))}" in text,
              f"the survey's name: {text[text.index('<h1>'):text.index('</h1>')]!r}")
        check('counter(page) " de " counter(pages)' in style, "no page numbers in print")
    # The workstations in the order a reader counts them (M2- before M10-); the services under
    # their own caption.
    table = re.search(r'id="part-estacion">(.*?)</table>', site_page, re.S).group(1)
    stations = re.findall(r"<tr><td>([^<]+)</td>", table)
    numbered = [(re.sub(r"\d+", "", n), int(re.sub(r"\D", "", n) or 0)) for n in stations]
    check(len(stations) >= 10 and numbered == sorted(numbered) and
          any(n >= 10 for _, n in numbered), f"the workstations' order: {stations}")
    check("Condiciones de trabajo" not in page_text(re.search(
        r'<section id="servicios">(.*?)</p>', site_page, re.S).group(1)), "services captioned")
    pages = sorted(os.listdir(folder))
    expected = set()
    for column, key in (("Departamento", ("Departamento",)), ("Planta", ("Planta", "Turno"))):
        for values in {tuple(r[k] for k in key) for r in rows}:
            expected.add(tuple(zip(key, values)))
    expected.add((("Clasificacion", 1),))
    by_file = {file_name(key): key for key in expected}
    check(sorted(by_file) == pages, f"pages {pages}, but the groups {sorted(by_file)}")
    links = re.findall(r'<a href="areas/([^"]+)">', site_page)
    check(sorted(links) == pages, f"the site links {len(links)} of {len(pages)} pages")

    compared = significant = hidden_pages = topics_checked = counted_hidden = 0
    for name in pages:
        path = os.path.join(folder, name)
        check(mode(path) == 0o644, f"{name} is {oct(mode(path))}")
        with open(path, encoding="utf-8") as f:
            page = f.read()
        key = by_file.get(name)
        check(key is not None, f"{name}: a page of no group")
        if key is None:
            continue
        members = [r for r in rows if all(r[c] == v for c, v in key)]
        group = groups[tuple(sorted(key))]
        if len(members) < MIN_GROUP:
            hidden_pages += 1
            check(group["personas"] is None, f"{name}: the figures file shows {len(members)}")
            check('id="area-reservada"' in page and "menos de 5" in page and
                  'class="q"' not in page, f"{name}: a group of {len(members)} not said hidden")
            continue
        # A group whose count is hidden shows the topics the figures file shows of it, if any,
        # and its count as "reservado".
        topics_shown = any(isinstance(f, dict) and f.get("n") is not None
                           for k, f in group["cifras"].items() if re.fullmatch(r"p\d+", k))
        if group["personas"] is None and not topics_shown:
            check('id="area-reservada"' in page and 'class="q"' not in page,
                  f"{name}: a hidden group shows figures")
            hidden_pages += 1
            continue
        if group["personas"] is None:
            counted_hidden += 1
            check('<b id="total">reservado</b>' in page, f"{name}: a hidden count shown")
        else:
            check(f'<b id="total">{len(members)}</b>' in page.replace(".", ""),
                  f"{name}: not {len(members)} respondents")
        for page_name, keys in topics.items():
            for k in [None] + keys:
                block_id = f'id="tema-{page_name}"' if k is None else f'id="q-{k}"'
                at = page.find(block_id)
                if at < 0:
                    check(k is not None, f"{name}: no topic {page_name}")
                    continue
                block = page[at:page.find('<div class="q"', at + 10) if k is None
                             else page.find("</div>", at)]
                text = page_text(block)
                own = figures(members, keys if k is None else [k])
                whole = figures(rows, keys if k is None else [k])
                if ("reservado" in text or "no se muestra" in text) and "n = " not in text and \
                        "personas," not in text:
                    check(own[2] < MIN_GROUP or k is not None or
                          (group["cifras"].get(page_name) or {}).get("n") is None,
                          f"{name} {k or page_name}: hidden but {own[2]} people")
                    continue
                fav, base, people, answers = own
                found = re.search(r"· favorable (\d+) %.*? · media (\d),(\d\d)", text)
                check(found is not None, f"{name} {k or page_name}: no figures in {text[:200]}")
                if not found:
                    continue
                mean = (200 * sum(answers) + base) // (2 * base)
                check((int(found.group(1)), int(found.group(2)) * 100 + int(found.group(3))) ==
                      (percent(fav, base), mean),
                      f"{name} {k or page_name}: {found.group(0)}, the database "
                      f"{percent(fav, base)} % and {mean}")
                if k is None:
                    topics_checked += 1
                    cifra = group["cifras"][page_name]
                    check((cifra["favorable"], cifra["n"]) == (fav, base),
                          f"{name} {page_name}: the figures file {cifra}, the page {fav}/{base}")
                side = re.search(r"todo el sitio (\d+) %, (sin diferencia|([+−]\d+) puntos?)"
                                 r"( \(significativa\))?", text)
                check(side is not None, f"{name} {k or page_name}: no site beside {text[-160:]}")
                if not side:
                    continue
                compared += 1
                diff = points(fav, base, whole[0], whole[1])
                shown = 0 if side.group(2) == "sin diferencia" else int(
                    side.group(3).replace("−", "-"))
                check(int(side.group(1)) == percent(whole[0], whole[1]) and shown == diff,
                      f"{name} {k or page_name}: {side.group(0)}, the database "
                      f"{percent(whole[0], whole[1])} % and {diff}")
                check(side.group(2) != "sin diferencia" or diff == 0, "sin diferencia")
                check(not re.search(r"[+−]1 puntos|[+−]([02-9]|\d\d+) punto\b", side.group(0)),
                      f"punto and puntos: {side.group(0)}")
                z = z_score(fav, base, people, whole[0] - fav, whole[1] - base,
                            whole[2] - people) if whole[2] > people else None
                if z is not None and abs(abs(z) - 1.959963984540054) < 1e-9:
                    continue  # too close to the line for two programs to agree
                beyond = z is not None and abs(z) >= 1.959963984540054
                significant += beyond
                check(beyond == bool(side.group(4)),
                      f"{name} {k or page_name}: z {z}, marked {bool(side.group(4))}")
        check('id="comentarios-area"' in page and 'class="comments"' not in page,
              f"{name}: comments on an area page")
    check(compared > 1500 and 0 < significant < compared and hidden_pages >= 1 and
          topics_checked > 100,
          f"{compared} figures compared, {significant} significant, {hidden_pages} hidden pages, "
          f"{topics_checked} topics against the figures file")
    print(f"{len(pages)} pages, {compared} figures beside the site, {significant} significant, "
          f"{hidden_pages} hidden pages, {counted_hidden} with their count hidden, "
          f"{topics_checked} topics against the figures file")
    # Every group's topic in the figures file: its difference from the site and whether a z test
    # against the rest of the site finds it beyond chance. The summary's "Dónde actuar" starts
    # with the furthest below among those beyond chance.
    tested, below = 0, []
    for filter_, group in groups.items():
        if not filter_ or filter_[0][0] == "Estacion":
            continue
        members = [r for r in rows if all(r[c] == v for c, v in filter_)]
        for page_name, keys in topics.items():
            figure = group["cifras"].get(page_name)
            if not figure or "diferencia" not in figure:
                continue
            fav, base, people, _ = figures(members, keys)
            whole = figures(rows, keys)
            check(figure["diferencia"] == points(fav, base, whole[0], whole[1]),
                  f"{filter_} {page_name}: difference {figure['diferencia']}")
            z = z_score(fav, base, people, whole[0] - fav, whole[1] - base, whole[2] - people) \
                if whole[2] > people else None
            if z is None or abs(abs(z) - 1.959963984540054) > 1e-9:
                tested += 1
                beyond = z is not None and abs(z) >= 1.959963984540054
                check(figure["diferencia_significativa"] == beyond,
                      f"{filter_} {page_name}: z {z}, marked {figure['diferencia_significativa']}")
                if beyond and figure["diferencia"] < 0:
                    below.append(-figure["diferencia"])
    check(tested > 250, f"only {tested} group topics tested")
    listed = re.search(r'id="actuar-grupos">(.*?)</ol>', site_page, re.S)
    check(listed is not None, "no groups under «Dónde actuar»")
    if listed:
        # A line per group, its topics furthest first; the groups by their furthest topic.
        lines = [[int(n) for n in re.findall(r"(\d+)[ \u00a0]puntos? por debajo del total", li)]
                 for li in re.findall(r"<li>(.*?)</li>", listed.group(1), re.S)]
        firsts = [line[0] for line in lines if line]
        check(lines and all(line == sorted(line, reverse=True) and set(line) <= set(below)
                            for line in lines) and firsts == sorted(firsts, reverse=True) and
              firsts[:1] == [max(below)], f"«Dónde actuar» lists {lines}, beyond chance {below}")

    check(digest(ledger) == before, "the ledger changed after the report")

    # A progress line on a terminal only: standard error on a pseudo-terminal gets the rows read,
    # rewritten in place and cleared; in a pipe, nothing but the errors.
    import pty
    leader, follower = pty.openpty()
    result = subprocess.run([REPORT, "--csv", os.path.join(tmp, "filas.csv"), db],
                            stdout=subprocess.PIPE, stderr=follower, timeout=120)
    os.close(follower)
    said = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:
            break
        if not chunk:
            break
        said += chunk
    os.close(leader)
    check(result.returncode == 0 and b"rows read" in said and said.endswith(b"\r\x1b[K"),
          f"the progress line on a terminal: {said[-200:]!r}")
    piped = run(REPORT, "--csv", os.path.join(tmp, "filas.csv"), db)
    check(piped.stderr == "", f"progress into a pipe: {piped.stderr[-200:]!r}")

finish("area pages")
