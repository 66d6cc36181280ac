// One whole respondent, from the first click to the two stored rows read back from the files
// by the sqlite3 tool; and clicks that arrive while the save is running.
#include "save_fixture.h"
#include "sondix/schema.h"

#include <QJsonObject>
#include <QTimer>

namespace sondix::test {

namespace {

// What this respondent clicks: a mix of places so that a value stored under the wrong key, or
// the wrong scale direction, shows.
int placeFor(const survey::Question& q) {
    if (q.key == QStringLiteral("Planta"))
        return 3; // "LINEA PINO"
    if (q.key == QStringLiteral("Turno"))
        return 5; // "B"
    if (q.key == QStringLiteral("Clasificacion"))
        return 2; // "INDIRECTO": p9 is shown
    if (q.key == QStringLiteral("Departamento"))
        return 16; // "MANTENIMIENTO DE PLANTA"
    const int n = q.key.mid(1).toInt();
    if (q.kind == survey::QuestionKind::Service)
        return 1 + n % 3; // "Adecuado", "Inadecuado", "No aplica" in turn
    return 1 + (n * 2) % 5;
}

// The value each column must hold, from the rules of the questionnaire rather than from its
// tables: choices store their place, the agreement scale its column, services 1, 2 and 0, and
// the keys without a question 0.
int expectedValue(const QString& column) {
    static const QHash<QString, int> choices = {
        {"Planta", 3}, {"Turno", 5}, {"Clasificacion", 2}, {"Departamento", 16}};
    if (choices.contains(column))
        return choices[column];
    const int n = column.mid(1).toInt();
    if (column.startsWith(u'P'))
        return n <= 58 ? 1 + (n * 2) % 5 : 0;
    if (n > 10)
        return 0;
    const int place = 1 + n % 3;
    return place == 3 ? 0 : place;
}

void expectRow(const QJsonObject& row, const QString& id, const QString& comment1,
               const QString& comment2, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(row.size(), schema::kResponseColumnCount);
    for (const QString& column : responseColumns()) {
        const QJsonValue value = row.value(column);
        if (column == QStringLiteral("Id")) {
            EXPECT_EQ(value, QJsonValue(id));
        } else if (column == QStringLiteral("Comentarios")) {
            EXPECT_EQ(value, QJsonValue(comment1));
        } else if (column == QStringLiteral("Comentarios2")) {
            EXPECT_EQ(value, QJsonValue(comment2));
        } else {
            EXPECT_TRUE(value.isDouble() && value.toInteger() == expectedValue(column))
                << column.toStdString() << " holds " << value.toVariant().toString().toStdString()
                << ", not " << expectedValue(column);
        }
    }
}

TEST_F(SaveTest, WholeRespondentIsStoredAndForwardedColumnByColumn) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M12-', Consecutivo = 407");
    makeConcentrator();
    writeConcentratorFile(concentratorFolder());

    respond(QStringLiteral("¿Más capacitación?\nQue no digan 'ya veremos'"),
            QStringLiteral("Horarios justos, señor"), placeFor);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    EXPECT_EQ(respondent().visiblePage(), QStringLiteral("p20"));

    const QString comment = QStringLiteral("¿Más capacitación?\r\nQue no digan ya veremos");
    const QJsonArray station = stationRows();
    const QJsonArray forwarded = concentratorRows();
    ASSERT_EQ(station.size(), 1);
    ASSERT_EQ(forwarded.size(), 1);
    expectRow(station[0].toObject(), "M12-407", comment, "Horarios justos, señor", "station");
    expectRow(forwarded[0].toObject(), "M12-407", comment, "Horarios justos, señor",
              "concentrator");
    EXPECT_EQ(counter(), 408);
}

// The save's progress steps dispatch input at once. A timer that fires at each of them clicks
// the next control while the saving page is up: nothing may change and no second save start.
TEST_F(SaveTest, ClicksDuringTheSaveNeverStartASecondOne) {
    makeConcentrator();
    writeConcentratorFile(concentratorFolder());
    const QString problem = respondent().walkToComments();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    int clicks = 0;
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (respondent().visiblePage() == QStringLiteral("Panel1")) {
            ++clicks;
            respondent().next();
        }
    });
    clicker.start();
    respondent().next();
    clicker.stop();

    EXPECT_GT(clicks, 0) << "no click reached the window during the save";
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    EXPECT_EQ(respondent().visiblePage(), QStringLiteral("p20"));
    EXPECT_EQ(stationRows().size(), 1);
    EXPECT_EQ(concentratorRows().size(), 1);
    EXPECT_EQ(counter(), 2);
}

} // namespace
} // namespace sondix::test
