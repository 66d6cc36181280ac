// The questionnaire's content, checked against the paper form.
#include "sondix/schema.h"
#include "sondix/survey/questionnaire.h"

#include <QSet>
#include <gtest/gtest.h>

namespace sondix::survey {
namespace {

// Checks the one shared Questionnaire instance against tables written out here by hand, so an edit
// to the form's content has to be made in both places. The tests work from the outside in: pages
// and their order, numbered questions, exact wording, information paragraphs, keys against the
// response table, names of buttons, handlers and boxes, positions, scales and text encoding.
// Lookups are compared by address, so a question found by key, by button or through its page has
// to be the same object. Nothing here changes the questionnaire, so the tests can run in any
// order.
const Questionnaire& q() {
    return Questionnaire::instance();
}

// Keeps the page's own order, so joining the result and comparing strings checks order as well as
// membership. A page without questions gives an empty list, which joins to the "" expected for
// page P1.
QStringList keysOf(const Page& page) {
    QStringList keys;
    for (const Question& question : page.questions)
        keys.append(question.key);
    return keys;
}

// Both ends are included: prefix "P" with 1 and 3 gives "P1,P2,P3". The separator has no blank
// after it, to match the way the tests join keysOf().
QString keyRange(const char* prefix, int first, int last) {
    QStringList keys;
    for (int n = first; n <= last; ++n)
        keys.append(QString::fromLatin1(prefix) + QString::number(n));
    return keys.join(u',');
}

TEST(Questionnaire, PagesInOrderWithTitlesKindsAndKeys) {
    struct Expected {
        const char* name;
        PageKind kind;
        const char* title;
        QPoint titleAt;
        QString keys;
    };
    // The table is in page order and is compared index by index, so moving a page fails even when
    // its content is unchanged. An empty {} for titleAt means the point (0, 0), and keyRange()
    // spells out the runs of numbered questions. Page names are case-sensitive and mix "P" and
    // "p".
    const Expected expected[] = {
        {"P1", PageKind::Information, "INFORMACION GENERAL", {8, 8}, ""},
        {"P2", PageKind::Classification, "", {}, "Planta,Turno,Clasificacion,Departamento"},
        {"p7", PageKind::Scale, "Integración", {16, 16}, keyRange("P", 1, 6)},
        {"p9", PageKind::Scale, "SATISFACCION EN EL TRABAJO", {18, 16}, keyRange("P", 7, 15)},
        {"p11", PageKind::Scale, "Colaboración", {18, 16}, keyRange("P", 16, 22)},
        {"p12", PageKind::Scale, "Liderazgo", {18, 16}, keyRange("P", 23, 34)},
        {"p14", PageKind::Scale, "Condiciones de trabajo", {18, 16}, keyRange("P", 35, 46)},
        {"p15", PageKind::Service, "Condiciones de trabajo", {13, 7}, keyRange("C", 1, 10)},
        {"p17", PageKind::Scale, "Comunicación", {18, 16}, keyRange("P", 47, 51)},
        {"p18", PageKind::Scale, "Tensión y Presión", {18, 16}, keyRange("P", 52, 58)},
        {"P19_1",
         PageKind::Comments,
         "Comentarios y Observaciones",
         {18, 101},
         "Comentarios,Comentarios2"},
    };
    // ASSERT stops the test here on a different page count, because the loop below indexes pages()
    // by the table's size and would otherwise run past the end.
    ASSERT_EQ(q().pages().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Page& page = q().pages()[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(page.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(page.kind, expected[i].kind);
        EXPECT_EQ(page.title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(page.titlePosition, expected[i].titleAt);
        EXPECT_EQ(page.titlePointSize, 16);
        EXPECT_EQ(keysOf(page).join(u','), expected[i].keys);
        // Compares addresses, not content: page() and pageOf() must hand back the very Page held
        // in pages(). A lookup that returned an equal copy would fail here.
        EXPECT_EQ(q().page(page.name), &page);
        for (const Question& question : page.questions)
            EXPECT_EQ(q().pageOf(question.key), &page);
    }
    EXPECT_EQ(q().page("p20"), nullptr);
    // A page name has to match in full. "P19" is only the beginning of "P19_1" and finds nothing.
    EXPECT_EQ(q().page("P19"), nullptr);
}

TEST(Questionnaire, ScaleQuestionsAreNumberedOneToFiftyEightWithTheirKeysAndButtons) {
    // Counts on across pages and is never reset, so the numbering has to run through all the scale
    // pages without a gap or repeat. The service page lies between P46 and P47 and is skipped,
    // which leaves the count at 46 when page p17 begins.
    int n = 0;
    for (const Page& page : q().pages()) {
        if (page.kind != PageKind::Scale)
            continue;
        EXPECT_EQ(page.scale, ScaleKind::Agreement) << page.name.toStdString();
        for (const Question& question : page.questions) {
            ++n;
            SCOPED_TRACE(question.text.toStdString());
            EXPECT_EQ(question.key, QStringLiteral("P%1").arg(n));
            EXPECT_EQ(question.kind, QuestionKind::Scale);
            EXPECT_TRUE(question.text.startsWith(QStringLiteral("%1. ").arg(n)));
            // Asks for more than ten characters after the number. For question 1 the prefix "1. "
            // has 3 characters, so the text needs at least 14; a question left with only its
            // number fails.
            EXPECT_GT(question.text.size(), QStringLiteral("%1. ").arg(n).size() + 10);
            EXPECT_EQ(question.boxName, QStringLiteral("Panel%1").arg(10 + n));
            // Has to stop the test on any other size, since the next loop reads options[0] to
            // options[4] directly.
            ASSERT_EQ(question.options.size(), 5);
            for (int c = 0; c < 5; ++c) {
                const Option& option = question.options[c];
                EXPECT_TRUE(option.visible);
                EXPECT_TRUE(option.caption.isEmpty());
                // place is the column counted from 1 and value is the number the answer stands
                // for. On this scale they agree, but not on the service scale, so code must not
                // use one for the other.
                EXPECT_EQ(option.place, c + 1);
                EXPECT_EQ(option.value, c + 1); // leftmost 1 .. rightmost 5
                EXPECT_EQ(option.position.x(), page.layout.buttonX[c]);
                if (n != 14) {
                    // Five consecutive button numbers per question, starting at 95 + 5n: question
                    // 1 has 100 to 104 and question 58 has 385 to 389. Question 14 would have 165
                    // to 169 by this rule but has its own numbers, checked after the loop.
                    EXPECT_EQ(option.buttonName,
                              QStringLiteral("RadioButton%1").arg(95 + 5 * n + c));
                }
            }
            if (n != 14) {
                // A question has one handler for all its options, named after its first button.
                // Question 1 gives RadioButton100Click.
                EXPECT_EQ(question.handlerName(),
                          QStringLiteral("RadioButton%1Click").arg(95 + 5 * n));
            }
        }
    }
    EXPECT_EQ(n, 58);

    // Question 14's buttons were numbered apart from the rest.
    QStringList p14;
    for (const Option& option : q().question("P14")->options)
        p14.append(option.buttonName);
    // The five numbers come in two runs, 448 to 449 and 498 to 500, so no formula on the column
    // gives them. The handler still follows the first button, 448.
    EXPECT_EQ(p14.join(u' '),
              "RadioButton448 RadioButton449 RadioButton498 RadioButton499 RadioButton500");
    EXPECT_EQ(q().question("P14")->handlerName(), "RadioButton448Click");
}

TEST(Questionnaire, QuotedTextsStandExactly) {
    const std::pair<const char*, const char*> texts[] = {
        {"P1", "1. Me siento integrado a Altiven."},
        {"P7", "7. En Altiven he encontrado oportunidades de desarrollo"},
        {"P16", "16. En mi equipo (los que reportamos a un mismo jefe) se resuelven los problemas "
                "que se presentan en forma efectiva."},
        {"P23", "23. Mi jefe directo no tiene favoritismos."},
        {"P35", "35. Mi área de trabajo es segura."},
        {"P47", "47. Tengo buena comunicación con mi jefe inmediato."},
        {"P52", "52. Tengo tiempo para realizar todas las funciones de mi trabajo."},
        {"C1", "Limpieza de baños"},
        {"C2", "Limpieza de cafetería"},
        {"C3", "Variedad de comida de cafetería"},
        {"C4", "Sazón de la comida de cafetería"},
        {"C5", "Trato de guardias de seguridad"},
        {"C6", "Seguridad de la planta"},
        {"C7", "Instalaciones deportivas"},
        {"C8", "Trato en enfermería"},
        {"C9", "Trato de choferes de transporte"},
        {"C10", "Reembolso escolar"},
        {"Comentarios", "¿Qué tiene que hacer Altiven para mejorar?"},
        {"Comentarios2", "¿Qué tiene que hacer su jefe directo para ser más efectivo?"},
        {"Planta", "SEÑALE SU PLANTA:"},
        {"Turno", "SEÑALE SU TURNO:"},
        {"Clasificacion", "SEÑALE SU CLASIFICACION"},
        {"Departamento", "SEÑALE SU DEPARTAMENTO:"},
    };
    for (const auto& [key, text] : texts) {
        const Question* question = q().question(key);
        // Stops at the first key without a question, because the next line reads through the
        // pointer.
        ASSERT_NE(question, nullptr) << key;
        EXPECT_EQ(question->text, QString::fromUtf8(text)) << key;
    }
    EXPECT_EQ(q().page("p15")->instruction,
              QString::fromUtf8("De los servicios que se enlistan seleccione en la primera columna "
                                "si los considera adecuados, en la segunda columna si los percibe "
                                "como inadecuados en No Aplica si usted no utiliza el servicio"));
}

TEST(Questionnaire, InformationPageParagraphs) {
    const Page& page = *q().page("P1");
    ASSERT_EQ(page.paragraphs.size(), 11);
    // Positions and kinds are gathered over the whole page and compared once, so a failure prints
    // the full sequence and shows where a paragraph was added, lost or moved.
    QList<int> tops;
    QString kinds;
    for (const Paragraph& p : page.paragraphs) {
        tops.append(p.top);
        // Encodes each paragraph as one letter: H for a heading, B for a bullet, and P for any
        // other kind. The expected string then reads as the page's outline, with headings at
        // indexes 0, 5 and 7.
        kinds += p.kind == Paragraph::Heading ? u'H' : p.kind == Paragraph::Bullet ? u'B' : u'P';
        EXPECT_EQ(p.left, 8);
        EXPECT_FALSE(p.text.startsWith(QChar(0x2022))) << "the window draws the bullet";
    }
    EXPECT_EQ(tops, QList<int>({8, 40, 87, 112, 159, 240, 271, 328, 359, 384, 428}));
    EXPECT_EQ(kinds, "HBBBBHPHBBB");
    EXPECT_EQ(page.paragraphs[5].text, "OBJETIVO");
    EXPECT_EQ(page.paragraphs[7].text, "INSTRUCCIONES");
    EXPECT_EQ(page.paragraphs[2].text, QString::fromUtf8("La encuesta es anónima."));
    // The trailing blank is the form's own.
    EXPECT_EQ(page.paragraphs[8].text,
              QString::fromUtf8("Conteste todas y cada una de las preguntas con sinceridad "));
    EXPECT_EQ(page.paragraphs[9].text,
              QString::fromUtf8("Cada pregunta cuenta con varias opciones de respuesta, "
                                "seleccione la que mas se acerca a lo que usted piensa y "
                                "señálela."));
}

TEST(Questionnaire, KeysInColumnOrderMatchTheResponseTable) {
    const QStringList& keys = q().keys();
    // Four groups, P1 to P82, C1 to C27 and two comments make 115 keys. That is more than the 74
    // questions asked, because P59 to P82 and C11 to C27 have a column but no question.
    ASSERT_EQ(keys.size(), 4 + 82 + 27 + 2);
    // A set drops repeats, so equal sizes mean that no key occurs twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    EXPECT_EQ(keys.mid(0, 5).join(u','), "Planta,Turno,Clasificacion,Departamento,P1");
    // P1 stands at index 4, so P82 is at 85 and C1 at 86; C27 then falls at 112. These two checks
    // pin the seams between the runs of keys.
    EXPECT_EQ(keys.mid(85, 2).join(u','), "P82,C1");
    EXPECT_EQ(keys.mid(112).join(u','), "C27,Comentarios,Comentarios2");

    // The response table, written separately, lists the same columns after Id.
    const auto& columns = schema::responses().columns;
    // One column more than there are keys, because Id comes first. Key i therefore belongs to
    // column i + 1, and a wrong count has to stop the test before that index is used.
    ASSERT_EQ(columns.size(), keys.size() + 1);
    EXPECT_EQ(columns[0].name, "Id");
    for (qsizetype i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(columns[i + 1].name, keys[i]);
        // The null check comes first because a key such as P60 has no question. It then counts as
        // not a comment, and its column is expected to be Integer like those of the answered
        // questions.
        const bool comment =
            q().question(keys[i]) && q().question(keys[i])->kind == QuestionKind::Comment;
        EXPECT_EQ(columns[i + 1].type,
                  comment ? schema::ColumnType::Memo : schema::ColumnType::Integer)
            << keys[i].toStdString();
    }
}

TEST(Questionnaire, KeysWithoutAQuestion) {
    int asked = 0;
    for (const QString& key : q().keys()) {
        bool ok = false;
        // Only keys made of one letter and a number convert. "Planta" leaves "lanta" and
        // "Comentarios2" leaves "omentarios2", so ok is false and both count as asked although
        // they begin with P and C.
        const int n = key.mid(1).toInt(&ok);
        const bool unasked = ok && ((key[0] == u'P' && n >= 59) || (key[0] == u'C' && n >= 11));
        EXPECT_EQ(q().question(key) == nullptr, unasked) << key.toStdString();
        EXPECT_EQ(q().pageOf(key) == nullptr, unasked) << key.toStdString();
        asked += unasked ? 0 : 1;
    }
    // 115 keys less 24 (P59 to P82) and 17 (C11 to C27) leaves 74: the 72 radio questions and the
    // two comments.
    EXPECT_EQ(asked, 74);
    EXPECT_EQ(q().question("P0"), nullptr);
    // Keys are case-sensitive: "P1" is a question, "p1" is not.
    EXPECT_EQ(q().question("p1"), nullptr);
}

TEST(Questionnaire, RadioQuestionsButtonsAndHandlers) {
    EXPECT_EQ(q().radioQuestionCount(), 72);
    QStringList order;
    for (const Question* question : q().radioQuestions())
        order.append(question->key);
    // This is page order, not column order: C1 to C10 come between P46 and P47 because page p15
    // precedes p17. keys() puts every C key after P82, so the two lists cannot be walked side by
    // side.
    EXPECT_EQ(order.join(u','), "Planta,Turno,Clasificacion,Departamento," + keyRange("P", 1, 46) +
                                    "," + keyRange("C", 1, 10) + "," + keyRange("P", 47, 58));

    // The sets span all pages, so a button, handler or box name used twice is caught even when the
    // two uses are on different pages.
    QSet<QString> buttons, handlers, boxes;
    int optionCount = 0;
    for (const Page& page : q().pages()) {
        for (const Question& question : page.questions) {
            EXPECT_FALSE(boxes.contains(question.boxName)) << question.boxName.toStdString();
            boxes.insert(question.boxName);
            // The box name is recorded before this skip, so the comment memos take part in the
            // uniqueness check. They have no options, and so no buttons or handler to look at.
            if (question.kind == QuestionKind::Comment) {
                EXPECT_TRUE(question.options.isEmpty());
                continue;
            }
            EXPECT_FALSE(handlers.contains(question.handlerName()));
            handlers.insert(question.handlerName());
            for (const Option& option : question.options) {
                ++optionCount;
                EXPECT_FALSE(buttons.contains(option.buttonName))
                    << option.buttonName.toStdString();
                buttons.insert(option.buttonName);
                // The way back from a button name has to reach this same Question object, for
                // every option, including the shift option that is not shown.
                EXPECT_EQ(q().questionOfButton(option.buttonName), &question);
            }
        }
    }
    // 34 choice options, 290 scale buttons and 30 service buttons, 354 in all. The hidden shift
    // option is among the eight counted for Turno.
    EXPECT_EQ(optionCount, 6 + 8 + 3 + 17 + 58 * 5 + 10 * 3);
    EXPECT_EQ(handlers.size(), 72);
    // The choice groups use numbers 1 to 34 without a gap, so 35 is the first one that belongs to
    // no question.
    EXPECT_EQ(q().questionOfButton("RadioButton35"), nullptr);

    // Named handlers and containers of the form.
    const std::tuple<const char*, const char*, const char*> named[] = {
        {"Planta", "RadioButton1Click", "Panel2"},
        {"Turno", "RadioButton7Click", "Panel3"},
        {"Clasificacion", "RadioButton32Click", "Panel4"},
        {"Departamento", "RadioButton15Click", "Panel5"},
        {"P1", "RadioButton100Click", "Panel11"},
        {"P58", "RadioButton385Click", "Panel68"},
        {"C1", "RadioButton460Click", "Panel71"},
        {"C10", "RadioButton487Click", "Panel80"},
        {"Comentarios", "", "Memo1"},
        {"Comentarios2", "", "Memo3"},
    };
    for (const auto& [key, handler, box] : named) {
        EXPECT_EQ(q().question(key)->handlerName(), handler) << key;
        EXPECT_EQ(q().question(key)->boxName, box) << key;
    }
}

TEST(Questionnaire, ChoiceOptionsInDesignedOrder) {
    struct Expected {
        const char* key;
        const char* captions;
        int firstButton;
    };
    // firstButton shows that numbers do not follow the order of the groups: Departamento has 15 to
    // 31, and Clasificacion comes before it on the page but has 32 to 34.
    const Expected expected[] = {
        {"Planta", "LINEA ROBLE|LINEA CEDRO|LINEA PINO|LINEA OLMO|LINEA SAUCE|OFICINAS", 1},
        {"Turno", "PRIMERO|SEGUNDO|TERCERO|A|B|C|D|ADMINISTRATIVO", 7},
        {"Clasificacion", "DIRECTO|INDIRECTO|ADMINISTRATIVO", 32},
        {"Departamento",
         "FINANZAS|RECURSOS HUMANOS|MANTENIMIENTO DE EDIFICIO|SEGURIDAD PATRIMONIAL|"
         "SEGURIDAD Y MEDIO AMBIENTE|SISTEMAS|SBM|IPO|WW SUPPLY CHAIN|GLOBAL PLANNING|"
         "PRODUCCION|CALIDAD|INGENIERIA|INGENIERIA DE COMPONENTES|"
         "LABORATORIO DE PRUEBA FUNCIONAL|MANTENIMIENTO DE PLANTA|MEJORAMIENTO CONTINUO",
         15},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        const Question& question = *q().question(e.key);
        EXPECT_EQ(question.kind, QuestionKind::Choice);
        QStringList captions;
        for (const Option& option : question.options) {
            captions.append(option.caption);
            // The caption has just been appended, so the list's size is the option's place counted
            // from 1.
            EXPECT_EQ(option.place, captions.size());
            EXPECT_EQ(option.value, option.place);
            // For Turno, place 3 gives 7 + 3 - 1 = 9. The hidden "TERCERO" keeps both its place
            // and its button number, so the options after it do not move up.
            EXPECT_EQ(option.buttonName,
                      QStringLiteral("RadioButton%1").arg(e.firstButton + option.place - 1));
            EXPECT_EQ(option.visible, option.caption != "TERCERO");
            // Every visible line lies inside its group box.
            if (option.visible) {
                // Option positions are relative to the group box, so the box's own offset is left
                // out and only its size is used. The check covers the option's top left point, not
                // the width of its caption.
                EXPECT_TRUE(QRect(QPoint(), question.box.size()).contains(option.position));
            }
        }
        EXPECT_EQ(captions.join(u'|'), e.captions);
    }
    EXPECT_EQ(q().question("Clasificacion")->options[2].buttonName, "RadioButton34");
    EXPECT_EQ(q().question("Turno")->options[2].buttonName, "RadioButton9");
}

TEST(Questionnaire, ClassificationLayout) {
    // Each entry gives the title's point and then the group's rectangle. In all four groups the
    // box starts 31 below the title, for example 8 + 31 = 39 and 256 + 31 = 287.
    const std::tuple<const char*, QPoint, QRect> groups[] = {
        {"Planta", {8, 8}, {8, 39, 217, 154}},
        {"Turno", {243, 8}, {243, 39, 217, 172}},
        {"Clasificacion", {488, 8}, {488, 39, 266, 82}},
        {"Departamento", {8, 256}, {8, 287, 761, 234}},
    };
    for (const auto& [key, title, box] : groups) {
        EXPECT_EQ(q().question(key)->titlePosition, title) << key;
        EXPECT_EQ(q().question(key)->box, box) << key;
    }
    // The shift group shows seven lines, "A" third on screen though fourth in the design.
    QList<int> shiftY;
    QStringList onScreen;
    for (const Option& option : q().question("Turno")->options) {
        if (option.visible) {
            shiftY.append(option.position.y());
            onScreen.append(option.caption);
        }
    }
    // The steps are not even (23, 24, 23, 23, 25, 23), so the positions are listed rather than
    // worked out from a row height. "A" stands at 55, directly after "SEGUNDO" at 31, with no gap
    // left for the hidden option.
    EXPECT_EQ(shiftY, QList<int>({8, 31, 55, 78, 101, 126, 149}));
    EXPECT_EQ(onScreen.join(u'|'), "PRIMERO|SEGUNDO|A|B|C|D|ADMINISTRATIVO");

    // Departments: the first nine down the left column, the last eight down the right one.
    QList<QPoint> lines;
    for (const Option& option : q().question("Departamento")->options)
        lines.append(option.position);
    EXPECT_EQ(lines, QList<QPoint>({{8, 8},
                                    {8, 31},
                                    {8, 54},
                                    {8, 77},
                                    {8, 100},
                                    {8, 123},
                                    {8, 148},
                                    {8, 171},
                                    {8, 194},
                                    {280, 8},
                                    {280, 31},
                                    {280, 54},
                                    {280, 77},
                                    {280, 100},
                                    {280, 125},
                                    {280, 148},
                                    {280, 171}}));
}

TEST(Questionnaire, TheTwoScales) {
    const Scale& agreement = q().scale(ScaleKind::Agreement);
    const Scale& service = q().scale(ScaleKind::Service);
    EXPECT_EQ(agreement.kind, ScaleKind::Agreement);
    EXPECT_EQ(service.kind, ScaleKind::Service);
    // Each entry holds the label, the face and the value. All three are stated because face and
    // value are separate things, even though they are equal throughout this scale.
    const std::tuple<const char*, int, int> agreementColumns[] = {
        {"Totallmente en desacuerdo", 1, 1},      {"En desacuerdo", 2, 2},
        {"Ni de acuerdo ni en desacuerdo", 3, 3}, {"De acuerdo", 4, 4},
        {"Totalmente de acuerdo", 5, 5},
    };
    // Face and value differ here: "Adecuado" shows face 5 and stores 1, "Inadecuado" shows face 1
    // and stores 2. "No aplica" is in place 3 but stores 0, so a stored 0 is a given answer and
    // must not be read as unanswered.
    const std::tuple<const char*, int, int> serviceColumns[] = {
        {"Adecuado", 5, 1},
        {"Inadecuado", 1, 2},
        {"No aplica", 3, 0},
    };
    ASSERT_EQ(agreement.columns.size(), 5);
    ASSERT_EQ(service.columns.size(), 3);
    for (int i = 0; i < 5; ++i) {
        const auto& [label, face, value] = agreementColumns[i];
        EXPECT_EQ(agreement.columns[i].label, label);
        EXPECT_EQ(agreement.columns[i].face, face);
        EXPECT_EQ(agreement.columns[i].value, value);
    }
    for (int i = 0; i < 3; ++i) {
        const auto& [label, face, value] = serviceColumns[i];
        EXPECT_EQ(service.columns[i].label, label);
        EXPECT_EQ(service.columns[i].face, face);
        EXPECT_EQ(service.columns[i].value, value);
        // Every service question stores what its column says.
        for (const Question& question : q().page("p15")->questions)
            EXPECT_EQ(question.options[i].value, value);
    }
    for (int n = 1; n <= 10; ++n) {
        const Question& question = *q().question(QStringLiteral("C%1").arg(n));
        EXPECT_EQ(question.kind, QuestionKind::Service);
        EXPECT_EQ(question.boxName, QStringLiteral("Panel%1").arg(70 + n));
        // Three consecutive button numbers per question, starting at 457 + 3n: C1 has 460 to 462
        // and C10 has 487 to 489.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(question.options[c].buttonName,
                      QStringLiteral("RadioButton%1").arg(457 + 3 * n + c));
    }
}

TEST(Questionnaire, TextsAreIntactUtf8) {
    // A source saved in another encoding shows up as replacement characters or mojibake.
    QStringList all;
    for (const Page& page : q().pages()) {
        all << page.title << page.instruction;
        for (const Paragraph& p : page.paragraphs)
            all << p.text;
        for (const Question& question : page.questions) {
            all << question.text;
            for (const Option& option : question.options)
                all << option.caption;
        }
    }
    for (const ScaleKind kind : {ScaleKind::Agreement, ScaleKind::Service})
        for (const ScaleColumn& column : q().scale(kind).columns)
            all << column.label;
    for (const QString& text : all) {
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << text.toStdString();
        // In UTF-8 the letter "ó" is the bytes C3 B3. Read as Latin-1 they become two characters,
        // the first of them U+00C3, which Spanish does not use, so finding it means the text was
        // decoded wrongly.
        EXPECT_FALSE(text.contains(QChar(0xC3))) << text.toStdString();
        // Requires composed letters. An "o" followed by a combining accent looks like "ó" but is
        // two characters, and would not compare equal to the same word typed elsewhere.
        EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C)) << text.toStdString();
    }
    const QString joined = all.join(u'\n');
    // The checks above would also pass if the accented letters had simply been dropped, so some
    // words are looked for with their accents in place.
    for (const char* word : {"Integración", "Colaboración", "Tensión", "SEÑALE", "anónima",
                             "señálela", "¿Qué", "más efectivo?", "baños", "enfermería"})
        EXPECT_TRUE(joined.contains(QString::fromUtf8(word))) << word;
}

} // namespace
} // namespace sondix::survey
