// What goes along with engagement, and comments by theme. The correlations of whole databases are
// checked against Python in drivers_readback.py; here, small tables worked out by hand, the
// correlation held still while fewer than the minimum arrive, and the themes.
#include "respondents.h"
#include "sondix/results/figures/drivers.h"
#include "sondix/results/figures/tally.h"
#include "sondix/results/figures/themes.h"

#include <gtest/gtest.h>

namespace sondix::results {
namespace {

using test::encodeRespondent;
using test::Respondent;
using test::Row;

TEST(Drivers, SpearmanOfSmallTablesWorkedOutByHand) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> counts; // [x][y]
        int xs, ys;
        std::optional<int> hundredths;
    };
    const Case cases[] = {
        // x = y = 1, 2, 3: the same order.
        {"identical", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, 3, 100},
        {"reversed", {0, 0, 1, 0, 1, 0, 1, 0, 0}, 3, 3, -100},
        // x 1,1,2,2 against y 1,2,3,4: ranks 1.5,1.5,3.5,3.5 and 1..4; deviations -1,-1,1,1
        // and -1.5,-.5,.5,1.5: 4 / sqrt(4 * 5) = 0.894 -> 89.
        {"ties in x", {1, 1, 0, 0, 0, 0, 1, 1}, 2, 4, 89},
        // x 1,1,2 against y 1,2,2: ranks 1.5,1.5,3 and 1,2.5,2.5; deviations -.5,-.5,1 and
        // -1,.5,.5: .75 / sqrt(1.5 * 1.5) = 0.5.
        {"ties in both", {1, 1, 0, 1}, 2, 2, 50},
        // x 1,2,3,4,5,6 against y 2,1,4,3,6,5 (a table by value): sum of d^2 = 6, no ties:
        // 1 - 6 * 6 / (6 * 35) = 0.8286 -> 83.
        {"swapped pairs",
         {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
          0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
         6,
         6,
         83},
        // Every x the same: nothing to rank.
        {"one value", {2, 3, 1}, 1, 3, std::nullopt},
        {"nobody", {0, 0, 0, 0}, 2, 2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spearmanHundredths(c.counts, c.xs, c.ys), c.hundredths) << c.what;
}

// Each respondent's level, a little changed for some (1..5): engagement (p7) answers it
// throughout, P20 the other way round, P30 is always 3, and the other questions follow it with
// some noise of their own.
Row respondent(int n, int level) {
    const int value = std::clamp(level + (n % 7 == 0 ? 1 : 0) - (n % 11 == 0 ? 1 : 0), 1, 5);
    Respondent r;
    r.plant = 1 + n % 3;
    r.department = 11;
    r.agreement = [value, n](const survey::Question& question) {
        const int number = question.key.mid(1).toInt();
        if (number <= 6)
            return value;
        if (number == 20)
            return 6 - value;
        if (number == 30)
            return 3;
        return std::clamp(value + ((n + number) % 4 == 0 ? 1 : 0), 1, 5);
    };
    return encodeRespondent(QStringLiteral("M1-%1").arg(n), r);
}

Tally tallied(int from, int to, int newFrom) {
    Tally tally(false);
    for (int n = from; n < to; ++n) {
        const Row row = respondent(n, 1 + n % 5);
        tally.add(row.id, row.values(), row.comment, row.comment2, n < newFrom ? 1 : 0);
    }
    return tally;
}

TEST(Drivers, ShownFromThirtyAndHeldStillWhileFewerThanTheMinimumArrive) {
    const Rules rules{5, 10};
    EXPECT_FALSE(tallied(0, 29, 0).report(rules).drivers);
    const Report first = tallied(0, 30, 0).report(rules);
    ASSERT_TRUE(first.drivers);
    const Drivers& drivers = *first.drivers;
    EXPECT_EQ(drivers.respondents, 30);
    EXPECT_FALSE(drivers.retained);
    ASSERT_EQ(drivers.strongest.size(), kShownDrivers);
    // P20 goes against engagement exactly: the strongest, negative. P30 never varies, and no
    // engagement question is among them.
    EXPECT_EQ(drivers.strongest[0].question->key, QStringLiteral("P20"));
    EXPECT_EQ(drivers.strongest[0].hundredths, -100);
    for (const Driver& driver : drivers.strongest) {
        EXPECT_NE(driver.question->key, QStringLiteral("P30"));
        EXPECT_GE(driver.question->key.mid(1).toInt(), 7) << driver.question->key.toStdString();
        EXPECT_EQ(driver.respondents, 30);
    }
    // P20: 12 of 30 answered 4 or 5 (a value of 1 or 2: six of level 1, five of level 2 and
    // one of level 3 made 2), fewer than any other (13 or more).
    EXPECT_EQ(drivers.strongest[0].favourable, 12);
    // Its topic leads the topics, each once, by the strength of its most associated question.
    ASSERT_GE(drivers.topics.size(), 2);
    EXPECT_EQ(drivers.topics[0].strongest.question->key, QStringLiteral("P20"));
    for (qsizetype t = 1; t < drivers.topics.size(); ++t) {
        EXPECT_GE(std::abs(drivers.topics[t - 1].strongest.hundredths),
                  std::abs(drivers.topics[t].strongest.hundredths));
        EXPECT_NE(drivers.topics[t - 1].topic, drivers.topics[t].topic);
    }

    // Four newcomers (fewer than 5) with the opposite view: nothing moves, and it says so.
    Tally more = tallied(0, 30, 30);
    for (int n = 30; n < 34; ++n) {
        const Row row = respondent(n, 5 - n % 2 * 4);
        more.add(row.id, row.values(), row.comment, row.comment2, 0);
    }
    const Report held = more.report(rules, {}, first.releases);
    ASSERT_TRUE(held.drivers);
    EXPECT_TRUE(held.drivers->retained);
    EXPECT_EQ(held.drivers->respondents, 30);
    for (qsizetype i = 0; i < kShownDrivers; ++i) {
        EXPECT_EQ(held.drivers->strongest[i].question, drivers.strongest[i].question);
        EXPECT_EQ(held.drivers->strongest[i].hundredths, drivers.strongest[i].hundredths);
    }
    // A fifth: all are counted.
    const Row fifth = respondent(34, 1);
    more.add(fifth.id, fifth.values(), fifth.comment, fifth.comment2, 0);
    const Report moved = more.report(rules, {}, first.releases);
    ASSERT_TRUE(moved.drivers);
    EXPECT_FALSE(moved.drivers->retained);
    EXPECT_EQ(moved.drivers->respondents, 35);
}

// The themes a comment falls under, named in the list's order.
std::string themesOf(const char* question, const char* text) {
    const ThemeList& themes = ThemeList::builtIn(QString::fromLatin1(question));
    const std::uint32_t bits = themes.match(QString::fromUtf8(text));
    QStringList names;
    for (qsizetype t = 0; t < themes.names().size(); ++t) {
        if (bits & (std::uint32_t{1} << t))
            names.append(themes.names()[t]);
    }
    return names.join(QLatin1Char('|')).toStdString();
}

TEST(Themes, CaseAccentsStemsPlacesAndSeveralThemes) {
    const struct {
        const char* question;
        const char* text;
        const char* themes;
    } cases[] = {
        {"Comentarios", "EL COMEDOR", "Comedor"},
        {"Comentarios", "los comedores sucios", "Comedor|Instalaciones y limpieza"},
        {"Comentarios", "Más CAPACITACIÓN en seguridad", "Seguridad|Capacitación"},
        {"Comentarios", "capacitacion", "Capacitación"},
        {"Comentarios", "Que aumenten los SUELDOS y el jefe nos trate bien",
         "Sueldo y prestaciones|Jefe y trato"},
        {"Comentarios", "Mejorar la comunicación entre turnos", "Horarios y turnos|Comunicación"},
        {"Comentarios", "zonas de descanso", "Instalaciones y limpieza"},
        {"Comentarios", "los baños", "Instalaciones y limpieza"},
        {"Comentarios", "Que no tenga favoritos", "Jefe y trato"},
        // Whole words and stems from the start: "ahora" holds "hora", "rutina" starts as "ruta".
        {"Comentarios", "ahora todo bien con la rutina", ""},
        {"Comentarios", "Ñandú ✓", ""},
        // Saying where is no theme: a shift named, a plant, a department; a theme's word beside
        // it still counts.
        {"Comentarios", "En el segundo turno hace mucho calor", "Instalaciones y limpieza"},
        {"Comentarios", "En el segundo turno la comida llega fría", "Comedor"},
        {"Comentarios", "en el TURNO A y en Línea Roble", ""},
        {"Comentarios", "los del TURNO B no tienen agua", "Instalaciones y limpieza"},
        {"Comentarios", "En el 3er turno falta personal", "Personal y carga de trabajo"},
        {"Comentarios", "en el turno de noche nadie limpia", "Instalaciones y limpieza"},
        {"Comentarios", "En Seguridad Patrimonial no tenemos donde comer", "Comedor"},
        {"Comentarios", "mantenimiento de edificio nunca viene", ""},
        {"Comentarios", "más seguridad en la LÍNEA ROBLE", "Seguridad"},
        // A shift spoken of as such still is one.
        {"Comentarios", "que cambien el rol de turnos del segundo turno", "Horarios y turnos"},
        {"Comentarios", "Que no nos cambien de turno cada semana", "Horarios y turnos"},
        {"Comentarios", "Los horarios del segundo turno", "Horarios y turnos"},
        {"Comentarios", "los turnos de 12 horas cansan", "Horarios y turnos"},
        // The boss has themes of his own.
        {"Comentarios2", "Que no tenga favoritos", "Favoritismo"},
        {"Comentarios2", "Que no tenga preferencias con sus amigos", "Favoritismo"},
        {"Comentarios2", "Tener más paciencia y explicar bien", "Paciencia y explicaciones"},
        {"Comentarios2", "que nos escuche y apoye", "Apoyo y escucha"},
        {"Comentarios2", "Que se organice mejor", "Organización y planeación"},
        {"Comentarios2", "Que organice mejor el trabajo del turno", "Organización y planeación"},
        {"Comentarios2", "que no grite, que respete", "Respeto y trato"},
        {"Comentarios2", "Más apoyo y menos regaños", "Respeto y trato|Apoyo y escucha"},
        {"Comentarios2", "Que trate a todos por igual", "Favoritismo|Respeto y trato"},
        {"Comentarios2", "En el segundo turno casi no está", "Presencia en el área"},
        {"Comentarios2", "Que confíe en nosotros", "Confianza y autonomía"},
        {"Comentarios2", "en el segundo turno", ""},
        {"Comentarios2", "Es un buen jefe", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(themesOf(c.question, c.text), c.themes) << c.question << ": " << c.text;
    // The company's question takes the list every question has; the boss's is its own.
    EXPECT_EQ(ThemeList::builtIn(QStringLiteral("Comentarios")).names(),
              ThemeList::builtIn().names());
    EXPECT_NE(ThemeList::builtIn(QStringLiteral("Comentarios2")).names(),
              ThemeList::builtIn().names());
}

TEST(Themes, CommentsUnderEachThemeOthersLastIdenticalOnesOnce) {
    Tally tally(true);
    const char* const comments[] = {"Más capacitación",
                                    "más CAPACITACION",
                                    "Más capacitación",
                                    "Limpieza del comedor",
                                    "Nada que ver con nada",
                                    "Gracias",
                                    "Más capacitación",
                                    "el comedor",
                                    "Sin comentarios",
                                    "rutas",
                                    "Gracias",
                                    "Gracias"};
    int n = 0;
    for (const char* comment : comments) {
        Respondent r;
        r.comment = QString::fromUtf8(comment);
        const Row row = encodeRespondent(QStringLiteral("M1-%1").arg(++n), r);
        tally.add(row.id, row.values(), row.comment, row.comment2);
    }
    // Eleven comments that say something.
    const Report shown = tally.report(Rules{5, 11});
    const CommentList& list = shown.comments[0];
    ASSERT_TRUE(list.comments && list.themes);
    const auto texts = [&](const CommentTheme& theme) {
        QStringList result;
        for (qsizetype item : theme.items)
            result.append(QStringLiteral("%1 x%2")
                              .arg((*list.comments)[item].first)
                              .arg((*list.comments)[item].second));
        return result.join(QLatin1Char('|')).toStdString();
    };
    // The most commented first, the list's order among equals; "Otros" last whatever its count.
    ASSERT_EQ(list.themes->size(), 5);
    const QList<CommentTheme>& themes = *list.themes;
    EXPECT_EQ(themes[0].name, QStringLiteral("Capacitación"));
    EXPECT_EQ(themes[0].count, 4);
    EXPECT_EQ(texts(themes[0]), "más CAPACITACION x1|Más capacitación x3"); // alphabetical
    EXPECT_EQ(themes[1].name, QStringLiteral("Comedor"));
    EXPECT_EQ(themes[1].count, 2);
    EXPECT_EQ(texts(themes[1]), "el comedor x1|Limpieza del comedor x1");
    EXPECT_EQ(themes[2].name, QStringLiteral("Transporte"));
    EXPECT_EQ(texts(themes[2]), "rutas x1");
    EXPECT_EQ(themes[3].name, QStringLiteral("Instalaciones y limpieza"));
    EXPECT_EQ(texts(themes[3]), "Limpieza del comedor x1");
    EXPECT_EQ(themes[4].name, QStringLiteral("Otros"));
    EXPECT_EQ(themes[4].count, 4);
    EXPECT_EQ(texts(themes[4]), "Gracias x3|Nada que ver con nada x1");

    // Fewer comments than the minimum: neither the comments nor their themes.
    const Report hidden = tally.report(Rules{5, 12});
    EXPECT_FALSE(hidden.comments[0].comments);
    EXPECT_FALSE(hidden.comments[0].themes);
}

TEST(Themes, AListThatIsNotOneIsRefused) {
    const auto with = [](const char* places) {
        return QStringLiteral(R"({"temas": [{"tema": "A", "palabras": ["x"]}], "lugares": %1})")
            .arg(QString::fromUtf8(places))
            .toUtf8();
    };
    const QByteArray lists[] = {
        "[]",
        R"({"temas": []})",
        R"({"temas": [{"tema": "Comedor", "palabras": []}]})",
        R"({"temas": [{"tema": "Otros", "palabras": ["x"]}]})",
        R"({"temas": [{"tema": "A", "palabras": ["x"]}, {"tema": "A", "palabras": ["y"]}]})",
        R"({"temas": [{"tema": "A", "palabras": ["a-b"]}]})",
        R"({"temas": [{"tema": "A", "palabras": [" "]}]})",
        R"({"temas": [{"tema": "A", "palabras": ["*"]}]})",
        // Places: a question in braces that is no classification question, two in one, not a
        // list.
        with(R"(["{Nada}"])"),
        with(R"(["{P1}"])"),
        with(R"(["{Planta} {Turno}"])"),
        with(R"("turno")"),
        // Own lists only for comment questions, by their column.
        R"({"temas": [{"tema": "A", "palabras": ["x"]}],
            "preguntas": {"P1": {"temas": [{"tema": "B", "palabras": ["y"]}]}}})",
        R"({"temas": [{"tema": "A", "palabras": ["x"]}], "preguntas": []})",
    };
    for (const QByteArray& list : lists)
        EXPECT_THROW(ThemeList::fromJson(list), std::invalid_argument) << list.toStdString();
    const QByteArray good = R"({"temas": [{"tema": "A", "palabras": ["á*"]}],
        "preguntas": {"Comentarios2": {"temas": [{"tema": "B", "palabras": ["y"]}]}},
        "lugares": ["{Turno} x"]})";
    EXPECT_EQ(ThemeList::fromJson(good).names(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(ThemeList::fromJson(good, QStringLiteral("Comentarios2")).names(),
              QStringList{QStringLiteral("B")});
    EXPECT_EQ(ThemeList::fromJson(good, QStringLiteral("Comentarios")).names(),
              QStringList{QStringLiteral("A")});
}

} // namespace
} // namespace sondix::results
