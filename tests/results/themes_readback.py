#!/usr/bin/python3
"""The comment themes of the page and the figures file against the database read by Python's
sqlite3 and results/figures/temas.json applied here on their own terms: each question's themes
(the general list for a question without its own), the places that count for none (the plants,
shifts and departments as the codebook names them), a count per theme, the most first and
"Otros" last. Prints the share left in "Otros", over all
the fixture's comments and over those written as a site writes them."""
import csv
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
HERE = os.path.dirname(os.path.abspath(__file__))
THEMES = json.load(open(os.path.join(HERE, "..", "..", "results", "figures", "temas.json"),
                        encoding="utf-8"))
SITE = json.load(open(os.path.join(HERE, "site_comments.json"), encoding="utf-8"))
NOTHING = {"sin comentarios", "sin comentario", "ningun comentario", "ninguno", "ninguna", "nada",
           "no", "n a", "na", "no aplica", "nada que comentar"}


def plain(text):
    """Lower case, no accents, every run of anything but letters and digits one space."""
    folded = "".join(c for c in unicodedata.normalize("NFD", text).casefold()
                     if unicodedata.category(c) != "Mn")
    return " ".join("".join(c if c.isalnum() else " " for c in folded).split())


def entry(words):
    """A theme's or place's entry: (word, is a stem) in a row."""
    return [(plain(w), w.endswith("*")) for w in words.split()]


def found(pattern, words, at):
    if at + len(pattern) > len(words):
        return False
    return all(words[at + i].startswith(w) if stem else words[at + i] == w
               for i, (w, stem) in enumerate(pattern))


def places(labels):
    result = []
    for line in THEMES["lugares"]:
        braces = re.search(r"\{(\w+)\}", line)
        if not braces:
            result.append(entry(line))
            continue
        for label in labels[braces.group(1)]:
            spelt = " ".join(w.replace("*", "") + "\x00" for w in plain(label).split())
            words = line.replace(braces.group(0), spelt).split()
            result.append([(plain(w), w.endswith("*")) if "\x00" not in w
                           else (w.replace("\x00", ""), False) for w in words])
    return result


def themes_of(text, themes, place_list):
    words = plain(text).split()
    kept = list(words)
    for pattern in place_list:
        for at in range(len(words)):
            if found(pattern, words, at):
                for i in range(len(pattern)):
                    kept[at + i] = ""
    return [t["tema"] for t in themes
            if any(found(entry(w), kept, at) for w in t["palabras"] for at in range(len(kept)))]


with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "DBEncuesta.mdb")
    run(FIXTURE, db, "2000", "13")
    page, figures, book = (os.path.join(tmp, n) for n in ("r.html", "r.json", "libro.csv"))
    run(REPORT, "--html", page, "--cifras", figures, "--libro", book, "--registro",
        os.path.join(tmp, "registro"), db)

    labels = {}
    with open(book, encoding="utf-8-sig", newline="") as f:
        for row in csv.DictReader(f):
            if row["Etiqueta"]:
                labels.setdefault(row["Columna"], []).append(row["Etiqueta"])
    place_list = places(labels)
    everyone = next(g for g in json.load(open(figures, encoding="utf-8"))["grupos"]
                    if not g["filtro"])["cifras"]
    text = open(page, encoding="utf-8").read()

    connection = sqlite3.connect(db)
    for key in ("Comentarios", "Comentarios2"):
        themes = THEMES.get("preguntas", {}).get(key, THEMES)["temas"]
        comments = [c.strip() for (c,) in connection.execute(f"SELECT {key} FROM tbl_app_datos")]
        comments = [c for c in comments if plain(c) not in NOTHING and plain(c)]
        counts, site_total, site_others = {}, 0, 0
        for comment in comments:
            names = themes_of(comment, themes, place_list) or ["Otros"]
            for name in names:
                counts[name] = counts.get(name, 0) + 1
            if comment in SITE[key]:
                site_total += 1
                site_others += names == ["Otros"]
        check(everyone[key]["n"] == len(comments),
              f"{key}: {everyone[key]['n']} comments in the figures file, {len(comments)} here")
        check(everyone[key]["temas"] == counts,
              f"{key}: the figures file's themes {everyone[key]['temas']}, here {counts}")

        table = re.search(f'<table class="temas" id="temas-{key}">(.*?)</table>', text, re.S)
        rows = re.findall(r'<tr><td>(.*?)</td><td class="n">(.*?)</td></tr>',
                          table.group(1) if table else "")
        shown = [(html.unescape(n), int(re.sub(r"\D", "", c))) for n, c in rows]
        ranked = sorted(((n, c) for n, c in counts.items() if n != "Otros"), key=lambda x: -x[1])
        check([c for _, c in shown[:-1]] == [c for _, c in ranked] and
              shown[-1] == ("Otros", counts["Otros"]) and dict(shown) == counts,
              f"{key}: the page's themes are {shown}, here {ranked} and Otros last")
        # Each theme of the boss question is its own, none the other question's list.
        check(key != "Comentarios2" or "Favoritismo" in counts, f"{key}: {sorted(counts)}")
        print(f"{key}: {counts['Otros']} of {len(comments)} comments in Otros "
              f"({100 * counts['Otros'] / len(comments):.0f} %); of those written as a site writes "
              f"them, {site_others} of {site_total} ({100 * site_others / site_total:.0f} %)")

    # Where something happens is no theme: none of the fixture's comments under "Horarios y
    # turnos" is there for a place alone.
    for comment in {c for (c,) in connection.execute("SELECT Comentarios FROM tbl_app_datos")}:
        if re.search(r"(segundo|tercer|primer) turno|turno [a-d]\b", plain(comment)):
            if "Horarios y turnos" in themes_of(comment, THEMES["temas"], place_list):
                check(re.search(r"horario|hora|cambi|semana", plain(comment)),
                      f"{comment!r} under Horarios y turnos for its shift alone")

finish("comment themes")
