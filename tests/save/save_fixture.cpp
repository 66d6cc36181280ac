/*
 * Gives each save test a fresh station: a database in a temporary data home, a shown survey window
 * and a simulated respondent. SetUp builds these in order, and respond then walks to the comments,
 * types them and starts the save. Message boxes are collected in boxes_ for the tests to check. A
 * concentrator exists only if the test makes one, and the station learns of it through the file
 * that writeConcentratorFile writes.
 */
#include "save_fixture.h"

#include "sondix/platform/application.h"
#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QFrame>
#include <QTest>

namespace sondix::test {

QStringList responseColumns() {
    QStringList names;
    for (const schema::Column& column : schema::responses().columns)
        names.append(column.name);
    return names;
}

QStringList responseTableWith(const QStringList& columnNames) {
    schema::Table table{schema::kResponses, {}};
    for (const QString& name : columnNames) {
        // Column types follow from the names: "Id", "Comentarios" and "Comentarios2" become text,
        // and others such as "Planta" or "P1" become integers.
        const bool text = name == QStringLiteral("Id") || name.startsWith(QStringLiteral("Com"));
        table.columns.append(
            {name, text ? schema::ColumnType::Text255 : schema::ColumnType::Integer});
    }
    return {schema::createStatement(table)};
}

void SaveTest::SetUp() {
    // The recorder is installed before the window exists, so a box raised during the station's
    // start is captured as well.
    platform::setBoxRecorderForTests(
        [this](const QString& kind, const QString&, const QString& text) {
            boxes_.append({kind, text});
        });
    ASSERT_TRUE(QDir().mkpath(home_.stationFolder()));
    platform::createDatabase(kStationDatabasePath, databasePassword(),
                             schema::freshDatabaseStatements());
    startStation();
}

void SaveTest::TearDown() {
    // The respondent holds a reference to the window and goes first. The recorder captures this
    // fixture, so it is removed before the fixture is destroyed, but after the window that might
    // still raise a box.
    respondent_.reset();
    window_.reset();
    platform::setBoxRecorderForTests({});
}

station::TFrmEncuesta& SaveTest::startStation() {
    // Ending the old window before making the new one imitates a relaunch. Assigning the new one
    // directly would build it while the old one was still alive. The database files stay, so
    // counters and rows carry over.
    respondent_.reset();
    window_.reset();
    window_ = std::make_unique<station::TFrmEncuesta>();
    window_->show();
    // The questionnaire pages are made when the respondent leaves the title page; the tests
    // reach into them from the title page.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->completeDesign();
    respondent_ = std::make_unique<Respondent>(*window_);
    return *window_;
}

// A failed assertion here returns from this helper only and the calling test goes on, so tests
// also check the boxes, pages or rows afterwards. The last click runs the save before it returns.
void SaveTest::respond(const QString& comment1, const QString& comment2,
                       const Respondent::Choice& choice) {
    const QString problem = respondent().walkToComments(choice);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_TRUE(respondent().type(QStringLiteral("Memo1"), comment1));
    ASSERT_TRUE(respondent().type(QStringLiteral("Memo3"), comment2));
    respondent().next();
}

QString SaveTest::stationFile() const {
    return platform::mapPath(kStationDatabasePath);
}

QString SaveTest::concentratorFolder() {
    return QStringLiteral("\\\\fileserver\\encuestas\\");
}

QString SaveTest::concentratorFile() const {
    return platform::mapPath(concentratorFolder() + kDatabaseFileName);
}

// Empty arguments select the station's password and the standard tables, so an empty password
// cannot be requested through this helper. Tests pass their own values to get a concentrator that
// differs from the station.
void SaveTest::makeConcentrator(const QString& password, const QStringList& statements) {
    ASSERT_TRUE(QDir().mkpath(platform::mapPath(concentratorFolder())));
    platform::createDatabase(concentratorFile(), password.isEmpty() ? databasePassword() : password,
                             statements.isEmpty() ? schema::freshDatabaseStatements() : statements);
}

void SaveTest::writeConcentratorFile(const QString& line1) {
    // Line 1 and a second line that must change nothing.
    writeConcentratorFileBytes(line1.toUtf8().prepend("\xEF\xBB\xBF") +
                               "\r\nservidor de respaldo: \\\\otro\\lugar\\\r\n");
}

// Writes the bytes unchanged, for tests that need content without the mark, the line ends or the
// second line added above.
void SaveTest::writeConcentratorFileBytes(const QByteArray& bytes) {
    writeFile(platform::mapPath(kStationConcentratorFile), bytes);
}

} // namespace sondix::test
