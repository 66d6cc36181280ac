// The questionnaire as it stands on the paper form: every text, option, name and position.
// Read it top to bottom against the form; the code below the tables only assembles them.
#include "sondix/survey/questionnaire_content.h"

#include "sondix/schema.h"

#include <array>
#include <initializer_list>

namespace sondix::survey::content {
namespace {

// The accented texts of the tables go through here, so this source has to stay saved as UTF-8.
// With the parenthesis u8 is a call; written directly before a quote it would be the language's
// literal prefix.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}
QString button(int number) {
    return QStringLiteral("RadioButton%1").arg(number);
}
QString panel(int number) {
    return QStringLiteral("Panel%1").arg(number);
}

// clang-format off

// ---- Information page P1: every block at x 8, bullets and paragraphs wrap within 665 px. ----
struct Block { Paragraph::Kind kind; int top; const char* text; };
// The first entry has to stay the page's heading: informationPage takes the page title and its
// position from it, and also keeps it as the first paragraph.
const Block kInformation[] = {
    {Paragraph::Heading,   8, "INFORMACION GENERAL"},
    {Paragraph::Bullet,   40, "La encuesta pretende obtener información de la empresa como un todo a través de la percepción de sus empleados."},
    {Paragraph::Bullet,   87, "La encuesta es anónima."},
    {Paragraph::Bullet,  112, "La información es personal y confidencial, por lo tanto no hay respuestas buenas o malas, cada persona opinará de acuerdo a su percepción."},
    {Paragraph::Bullet,  159, "En la medida en que proporcione información válida serán los resultados a obtener, su información se juntará con la del resto de las personas de la empresa para el análisis, por lo tanto siéntase en libertad de contestar como realmente ve las cosas."},
    {Paragraph::Heading, 240, "OBJETIVO"},
    {Paragraph::Plain,   271, "Obtener información acerca de cómo se percibe la operación de la empresa, para con base en ella implementar planes de acción que nos ayuden a incrementar nuestra eficiencia."},
    {Paragraph::Heading, 328, "INSTRUCCIONES"},
    {Paragraph::Bullet,  359, "Conteste todas y cada una de las preguntas con sinceridad "},
    {Paragraph::Bullet,  384, "Cada pregunta cuenta con varias opciones de respuesta, seleccione la que mas se acerca a lo que usted piensa y señálela."},
    {Paragraph::Bullet,  428, "Si se le presenta alguna duda, indíquelo levantando la mano y con mucho gusto acudiremos con usted."},
};

// ---- Classification page P2: four choice questions, options in designed order. ----
// Each option line: caption, button number, x and y within the group box. The shift option
// "TERCERO" keeps its place (3) but is never shown and has no line of its own.
struct Line { const char* caption; int button; int x; int y; bool visible = true; };
// One choice question. Its key is the name under which the answer is stored, the box is the group
// box that the option positions are relative to, and the panel number gives the box its name.
struct Group {
    const char* key; const char* title; QPoint titleAt; QRect box; int panel;
    // An initializer_list does not own its items. They live as long as the table because the table
    // itself is initialised with braces; a list assigned later from a temporary would dangle.
    std::initializer_list<Line> lines;
};
// The order of the lines is data: classificationPage numbers them from 1 and that number is what
// gets stored. Moving or deleting a line changes the meaning of the answers after it, so an option
// that is no longer wanted is hidden, as TERCERO is, and a new one goes at the end.
const Group kClassification[] = {
    {"Planta", "SEÑALE SU PLANTA:", {8, 8}, {8, 39, 217, 154}, 2, {
        {"LINEA ROBLE",  1, 8,   8},
        {"LINEA CEDRO",  2, 8,  31},
        {"LINEA PINO",   3, 8,  54},
        {"LINEA OLMO",   4, 8,  77},
        {"LINEA SAUCE",  5, 8, 100},
        {"OFICINAS",     6, 8, 123},
    }},
    {"Turno", "SEÑALE SU TURNO:", {243, 8}, {243, 39, 217, 172}, 3, {
        {"PRIMERO",         7, 8,   8},
        {"SEGUNDO",         8, 8,  31},
        {"TERCERO",         9, 0,   0, false},
        {"A",              10, 8,  55},
        {"B",              11, 8,  78},
        {"C",              12, 8, 101},
        {"D",              13, 8, 126},
        {"ADMINISTRATIVO", 14, 8, 149},
    }},
    {"Clasificacion", "SEÑALE SU CLASIFICACION", {488, 8}, {488, 39, 266, 82}, 4, {
        {"DIRECTO",        32, 8,  8},
        {"INDIRECTO",      33, 8, 31},
        {"ADMINISTRATIVO", 34, 8, 54},
    }},
    {"Departamento", "SEÑALE SU DEPARTAMENTO:", {8, 256}, {8, 287, 761, 234}, 5, {
        {"FINANZAS",                        15,   8,   8},
        {"RECURSOS HUMANOS",                16,   8,  31},
        {"MANTENIMIENTO DE EDIFICIO",       17,   8,  54},
        {"SEGURIDAD PATRIMONIAL",           18,   8,  77},
        {"SEGURIDAD Y MEDIO AMBIENTE",      19,   8, 100},
        {"SISTEMAS",                        20,   8, 123},
        {"SBM",                             21,   8, 148},
        {"IPO",                             22,   8, 171},
        {"WW SUPPLY CHAIN",                 23,   8, 194},
        {"GLOBAL PLANNING",                 24, 280,   8},
        {"PRODUCCION",                      25, 280,  31},
        {"CALIDAD",                         26, 280,  54},
        {"INGENIERIA",                      27, 280,  77},
        {"INGENIERIA DE COMPONENTES",       28, 280, 100},
        {"LABORATORIO DE PRUEBA FUNCIONAL", 29, 280, 125},
        {"MANTENIMIENTO DE PLANTA",         30, 280, 148},
        {"MEJORAMIENTO CONTINUO",           31, 280, 171},
    }},
};

// ---- The two scales, columns left to right: label, face, stored value. ----
struct Column { const char* label; int face; int value; };
// scalePage reads exactly five entries and pairs entry c with button column c, so this table and
// the Columns arrays have to keep the same length and order.
const Column kAgreement[] = {
    {"Totallmente en desacuerdo",      1, 1},
    {"En desacuerdo",                  2, 2},
    {"Ni de acuerdo ni en desacuerdo", 3, 3},
    {"De acuerdo",                     4, 4},
    {"Totalmente de acuerdo",          5, 5},
};
// The face and the stored value are independent here: "Adecuado" shows face 5 and stores 1. "No
// aplica" stores 0, the same number encode writes for a question without a selection, so the
// stored row does not tell the two apart.
const Column kService[] = {
    {"Adecuado",   5, 1},
    {"Inadecuado", 1, 2},
    {"No aplica",  3, 0},
};

// ---- Scale pages: header, rows and button columns (x within the row panel). ----
using Columns = std::array<int, 5>;
const Columns kButtonsNarrow = {420, 498, 577, 656, 733}; // p7, p9, p11
const Columns kButtonsWide   = {420, 504, 583, 662, 739}; // p12, p14, p17, p18
// Labels, faces and buttons each have their own left edges, because a label is wider than the
// button it belongs to: the first label spans x 398 to 472, while its button starts at 420.
const Columns kLabelX        = {398, 484, 550, 646, 720};
const Columns kLabelWidth    = { 74,  56,  80,  39,  54};
const Columns kFaceX         = {410, 488, 566, 644, 722};
constexpr int kRowGap = 3;
constexpr int kTextWidth = 400; // leaves the text clear of the first button at 420

// One page of agreement questions. The three tops place the header labels, the faces and the first
// row; the tops of later rows are not listed, only the gap between rows is given.
struct ScalePage {
    const char* name; const char* title; QPoint titleAt;
    // The buttons member is a reference to one of the two arrays above, not a copy, so the array
    // has to outlive the table.
    int labelsTop; int facesTop; int firstRowTop; int rowLeft; const Columns& buttons;
    std::initializer_list<const char*> questions; // numbered on, P1..P58, in screen order
};
// The number typed in a text is only a caption: the key comes from counting the questions through
// all the pages. p7 has six, so p9 starts at P7. Inserting or removing a question shifts every
// later key, and with it the column its answer goes to, so captions and order must be changed
// together.
const ScalePage kScalePages[] = {
    {"p7", "Integración", {16, 16}, 127, 160, 214, 7, kButtonsNarrow, {
        "1. Me siento integrado a Altiven.",
        "2. Soy leal a Altiven.",
        "3. Me interesa mi futuro dentro de Altiven.",
        "4. Me interesa el futuro de Altiven.",
        "5. Me quedaría en Altiven aunque me ofrecieran un trabajo similar en otra empresa.",
        "6. Me siento orgulloso de pertenecer a Altiven.",
    }},
    {"p9", "SATISFACCION EN EL TRABAJO", {18, 16}, 2, 35, 96, 7, kButtonsNarrow, {
        "7. En Altiven he encontrado oportunidades de desarrollo",
        "8. Los programas de capacitación han mejorado mi desempeño.",
        "9. Las promociones se manejan de manera clara y justa.",
        "10. La empresa hace cambios que mejoran el desempeño.",
        "11. Me siento valorado como empleado de Altiven.",
        "12. No tengo obstáculos importantes para hacer bien mi trabajo.",
        "13. Recomendaría Altiven como un buen lugar para trabajar.",
        "14. Mi trabajo me da un sentimiento de logro personal.",
        "15. Mis compañeros se tratan con respeto sin importar religión, género, edad u orientación sexual.",
    }},
    {"p11", "Colaboración", {18, 16}, 85, 118, 172, 7, kButtonsNarrow, {
        "16. En mi equipo (los que reportamos a un mismo jefe) se resuelven los problemas que se presentan en forma efectiva.",
        "17. Mis compañeros me ayudan cuando se lo pido.",
        "18. Mi jefe me ayuda cuando se lo pido.",
        "19. Recibo ayuda de otras áreas cuando la pido.",
        "20. En mi área todos nos sentimos responsables de los resultados.",
        "21. En mi área todos nos ayudamos unos a otros.",
        "22. Hay trabajo en equipo entre plantas, departamentos y grupos.",
    }},
    {"p12", "Liderazgo", {18, 16}, 5, 38, 89, 4, kButtonsWide, {
        "23. Mi jefe directo no tiene favoritismos.",
        "24. Mi jefe directo me escucha.",
        "25. Mi jefe directo busca soluciones, no culpables.",
        "26. Mi jefe directo reconoce sus errores.",
        "27. Mi jefe directo reconoce mi esfuerzo.",
        "28. Mi jefe directo resuelve con efectividad los problemas del personal.",
        "29. Mi jefe directo me permite dar opiniones e ideas.",
        "30. Tengo confianza en mi jefe directo.",
        "31. Mi jefe directo se toma el tiempo para explicarme.",
        "32. Mi jefe directo elimina los obstáculos de mi trabajo.",
        "33. Mi jefe directo me trata con respeto.",
        "34. Mi jefe directo considera distintos puntos de vista antes de decidir.",
    }},
    {"p14", "Condiciones de trabajo", {18, 16}, 3, 36, 86, 4, kButtonsWide, {
        "35. Mi área de trabajo es segura.",
        "36. En la empresa hay buenas prácticas de seguridad.",
        "37. Sé qué son los actos y condiciones inseguras y cómo reportarlos.",
        "38. Conozco a los integrantes de la comisión de seguridad e higiene.",
        "39. Mi estación de trabajo tiene el equipo de seguridad necesario.",
        "40. Conozco los riesgos de mi área.",
        "41. Después de un accidente se toman medidas para que no se repita.",
        "42. Conozco las rutas de evacuación.",
        "43. La empresa está comprometida con la seguridad.",
        "44. Mis compañeros respetan las reglas de seguridad.",
        "45. Conozco las metas de seguridad de la planta.",
        "46. La información de seguridad en mantas, carteles y folletos es adecuada.",
    }},
    // p15, the service page, stands between p14 and p17 (see kServices).
    {"p17", "Comunicación", {18, 16}, 117, 150, 204, 4, kButtonsWide, {
        "47. Tengo buena comunicación con mi jefe inmediato.",
        "48. Tengo buena comunicación con mis compañeros de área.",
        "49. Me entero a tiempo de lo que sucede en Altiven.",
        "50. Tengo buena comunicación con otras áreas de Altiven.",
        "51. En Altiven se practica la comunicación abierta.",
    }},
    {"p18", "Tensión y Presión", {18, 16}, 74, 107, 161, 4, kButtonsWide, {
        "52. Tengo tiempo para realizar todas las funciones de mi trabajo.",
        "53. Mi carga de trabajo es normal y no me causa tensión ni fatiga.",
        "54. Las horas extra que trabajo son normales.",
        "55. Mi trabajo me deja tiempo para mi familia.",
        "56. Mi jefe no me presiona demasiado por resultados.",
        "57. Lo que se me exige en mi trabajo es justo.",
        "58. No tengo problemas de salud por exceso de trabajo.",
    }},
};

// ---- Service page p15: C1..C10 top to bottom, rows at fixed tops. ----
const char* const kServiceTitle = "Condiciones de trabajo";
const char* const kServiceInstruction = "De los servicios que se enlistan seleccione en la primera columna si los considera adecuados, en la segunda columna si los percibe como inadecuados en No Aplica si usted no utiliza el servicio";
struct Service { const char* caption; int top; };
// The position in the list gives the key, C1 to C10. The tops are uneven, 27 to 30 pixels apart;
// with rows 26 pixels high, the closest pair (266 and 293) still leaves one pixel between them.
const Service kServices[] = {
    {"Limpieza de baños",               179},
    {"Limpieza de cafetería",           207},
    {"Variedad de comida de cafetería", 237},
    {"Sazón de la comida de cafetería", 266},
    {"Trato de guardias de seguridad",  293},
    {"Seguridad de la planta",          322},
    {"Instalaciones deportivas",        352},
    {"Trato en enfermería",             381},
    {"Trato de choferes de transporte", 410},
    {"Reembolso escolar",               439},
};

// ---- Comments page P19_1: prompt, its position, the memo and its rectangle (753 x 133). ----
struct Comment { const char* key; const char* prompt; QPoint promptAt; const char* memo; QPoint memoAt; };
// encode uses each key as the name of the column that receives the text. The first memo ends at
// 161 + 133 = 294, eight pixels above the second prompt at 302.
const Comment kComments[] = {
    {"Comentarios",  "¿Qué tiene que hacer Altiven para mejorar?",                  {21, 132}, "Memo1", {21, 161}},
    {"Comentarios2", "¿Qué tiene que hacer su jefe directo para ser más efectivo?", {21, 302}, "Memo3", {21, 331}},
};

// clang-format on

// Buttons of scale question n, left to right: RadioButton(95+5n)..(99+5n), except question 14,
// whose buttons were numbered apart from the others.
int scaleButton(int n, int column) {
    // The regular formula would give 165 to 169 for this question. The column must be 0 to 4, as
    // the array access does not check it.
    if (n == 14)
        return std::array{448, 449, 498, 499, 500}[column];
    // Question 1 gets buttons 100 to 104 and question 58 gets 385 to 389, clear of the
    // classification page's 1 to 34.
    return 95 + 5 * n + column;
}
// Three buttons a service: C1 has 460 to 462 and C10 has 487 to 489. The block fits between 449
// and 498, both taken by question 14; an eleventh service would get 490 to 492, but a fourteenth
// would reach 499 and clash.
int serviceButton(int n, int column) {
    return 457 + 3 * n + column;
}

// Fills what all kinds of page share; scale, layout, paragraphs and questions are left for the
// caller to add.
Page newPage(const char* name, PageKind kind, const QString& title, QPoint titleAt) {
    Page page;
    page.name = QString::fromLatin1(name);
    page.kind = kind;
    page.title = title;
    page.titlePosition = titleAt;
    return page;
}

// The box is named as a panel here; a question that sits in something else has to replace boxName
// afterwards, as commentsPage does.
Question newQuestion(const QString& key, QuestionKind kind, const QString& text, int panelNumber) {
    Question q;
    q.key = key;
    q.kind = kind;
    q.text = text;
    q.boxName = panel(panelNumber);
    return q;
}

QList<int> toList(const Columns& values) {
    return QList<int>(values.begin(), values.end());
}

Page informationPage() {
    // The title repeats the text and top of the first block, at the x of 8 that all blocks share.
    Page page =
        newPage("P1", PageKind::Information, u8(kInformation[0].text), {8, kInformation[0].top});
    for (const Block& block : kInformation)
        page.paragraphs.append({block.kind, block.top, u8(block.text)});
    return page;
}

Page classificationPage() {
    // No section title of its own: each group has its title.
    Page page = newPage("P2", PageKind::Classification, QString(), QPoint());
    for (const Group& group : kClassification) {
        Question q = newQuestion(u8(group.key), QuestionKind::Choice, u8(group.title), group.panel);
        q.titlePosition = group.titleAt;
        q.box = group.box;
        int place = 0;
        for (const Line& line : group.lines) {
            // Counted for hidden lines too: in Turno, "TERCERO" takes 3 and "A" gets 4. Skipping
            // hidden lines would store "A" as 3.
            ++place;
            // The place is passed twice, as the option's position and as its stored value, since
            // for choice questions the two are the same.
            q.options.append({u8(line.caption), line.visible, place, place, button(line.button),
                              QPoint(line.x, line.y)});
        }
        page.questions.append(q);
    }
    return page;
}

// On entry, number is the last question number used on earlier pages; on return, it is the last
// one of this page. For p7 it goes from 0 to 6, so the pages must be built in table order.
Page scalePage(const ScalePage& row, int& number) {
    Page page = newPage(row.name, PageKind::Scale, u8(row.title), row.titleAt);
    page.scale = ScaleKind::Agreement;
    // A reference into the page being built: a copy would lose all the settings below.
    ScaleLayout& layout = page.layout;
    layout.labelsTop = row.labelsTop;
    layout.facesTop = row.facesTop;
    layout.labelX = toList(kLabelX);
    layout.labelWidth = toList(kLabelWidth);
    layout.faceX = toList(kFaceX);
    layout.buttonX = toList(row.buttons);
    layout.firstRowTop = row.firstRowTop;
    layout.rowLeft = row.rowLeft;
    layout.rowGap = kRowGap;
    layout.textWidth = kTextWidth;
    for (const char* text : row.questions) {
        ++number;
        const QString key = QStringLiteral("P%1").arg(number);
        // Questions P1 to P58 get Panel11 to Panel68, above the classification page's 2 to 5 and
        // below the services, which start at Panel71.
        Question q = newQuestion(key, QuestionKind::Scale, u8(text), 10 + number);
        // The options have no caption because the wording stands once, in the header above the
        // columns. The place is c + 1, since Model::select counts from 1, while the stored value
        // comes from the scale table.
        for (int c = 0; c < 5; ++c)
            q.options.append({QString(), true, c + 1, kAgreement[c].value,
                              button(scaleButton(number, c)), QPoint(row.buttons[c], 0)});
        page.questions.append(q);
    }
    return page;
}

// Unlike the agreement pages, this one has a top for each row and a fixed row height in place of a
// first top and a gap. It also has a header row with caption boxes.
Page servicePage() {
    Page page = newPage("p15", PageKind::Service, u8(kServiceTitle), {13, 7});
    page.instruction = u8(kServiceInstruction);
    page.instructionRect = QRect(6, 38, 764, 40); // two 12-pt lines
    page.scale = ScaleKind::Service;
    ScaleLayout& layout = page.layout;
    layout.facesTop = 87;
    layout.faceX = {418, 548, 681};
    layout.buttonX = {432, 567, 695};
    // The header row ends at 140 + 36 = 176, three pixels above the first service at 179.
    layout.headerRowTop = 140;
    layout.headerRowHeight = 36;
    // With a width of 127 the boxes cover 378 to 505, 511 to 638 and 640 to 767, so they do not
    // overlap. A wider box would first run into its neighbour at 640.
    layout.captionBoxX = {378, 511, 640};
    layout.captionBoxWidth = 127;
    layout.rowLeft = 4;
    layout.textLeft = 5;
    layout.textWidth = 370;
    layout.rowHeight = 26;
    int n = 0;
    for (const Service& service : kServices) {
        ++n;
        // Appended in step with the questions, so that rowTops[i] is the top of questions[i].
        layout.rowTops.append(service.top);
        Question q = newQuestion(QStringLiteral("C%1").arg(n), QuestionKind::Service,
                                 u8(service.caption), 70 + n);
        // Three columns, as in kService. Place and value part ways in the last one: place 3 stores
        // 0.
        for (int c = 0; c < 3; ++c)
            q.options.append({QString(), true, c + 1, kService[c].value,
                              button(serviceButton(n, c)), QPoint(layout.buttonX[c], 0)});
        page.questions.append(q);
    }
    return page;
}

Page commentsPage() {
    // encode finds the comments by this page name and uses the result without a null check, so a
    // new name has to be changed there as well.
    Page page = newPage("P19_1", PageKind::Comments, u8("Comentarios y Observaciones"), {18, 101});
    for (const Comment& comment : kComments) {
        // The panel number 0 is only a filler: the Panel0 it produces is overwritten with the
        // memo's name on the next line. No options are added, and Model takes the answer through
        // setText.
        Question q = newQuestion(u8(comment.key), QuestionKind::Comment, u8(comment.prompt), 0);
        q.boxName = u8(comment.memo);
        q.titlePosition = comment.promptAt;
        q.box = QRect(comment.memoAt, QSize(753, 133));
        page.questions.append(q);
    }
    return page;
}

// Takes a half-open range, end being one past the last column, so that tables of different lengths
// (five and three) share the code.
Scale scaleOf(ScaleKind kind, const Column* begin, const Column* end) {
    Scale scale{kind, {}};
    for (const Column* c = begin; c != end; ++c)
        scale.columns.append({u8(c->label), c->face, c->value});
    return scale;
}

} // namespace

// The order of the result is the order of the pages, and Questionnaire collects the radio
// questions in that same order, which encode then follows when it writes the answers.
QList<Page> pages() {
    QList<Page> result{informationPage(), classificationPage()};
    // Lives outside the loop so that the numbering runs on from page to page.
    int number = 0;
    for (const ScalePage& page : kScalePages) {
        result.append(scalePage(page, number));
        // Compared as strings, since == on two char pointers would compare addresses. The service
        // page is added only behind a page of this name: if p14 were renamed, C1 to C10 would drop
        // out without an error. Its questions do not advance number, which stays at 46, so p17
        // starts with P47.
        if (QLatin1String(page.name) == QLatin1String("p14"))
            result.append(servicePage());
    }
    result.append(commentsPage());
    return result;
}

// The names come from the database schema and not from the tables above, so columns without a
// question are listed too. encode writes the integer 0 into each of those, which a column added to
// the schema has to allow for.
QStringList keys() {
    QStringList result;
    const QList<schema::Column>& columns = schema::responses().columns;
    // Starts at the first answer, leaving out the columns before it, and runs to the very last
    // column, not just to the end of the answers.
    for (qsizetype i = schema::kFirstAnswerColumn; i < columns.size(); ++i)
        result.append(columns[i].name);
    return result;
}

// Built from the same table that gives the options their values in scalePage, so header and stored
// answers cannot drift apart; serviceScale and servicePage share kService in the same way.
Scale agreementScale() {
    return scaleOf(ScaleKind::Agreement, std::begin(kAgreement), std::end(kAgreement));
}
Scale serviceScale() {
    return scaleOf(ScaleKind::Service, std::begin(kService), std::end(kService));
}

} // namespace sondix::survey::content
