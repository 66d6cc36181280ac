#pragma once
// A station over a fresh station database in a temporary data home, a concentrator on a share,
// the boxes recorded instead of shown, and both database files read back with the sqlite3
// command-line tool, independently of the code under test.
#include "respondent.h"
#include "sondix/station/frm_encuesta.h"
#include "sqlite_tool.h"
#include "temp_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace sondix::test {

inline const QString kForwardFailed = QStringLiteral(
    "No se pudieron enviar los datos al concentrador, por favor reportalo al facilitador");
inline const QString kNoComment = QStringLiteral("Sin Comentarios");

// CREATE TABLE statements of tbl_app_datos, so that a concentrator can be given another table.
QStringList responseTableWith(const QStringList& columnNames);
// The 116 column names of tbl_app_datos in their stored order.
QStringList responseColumns();

struct Box {
    QString kind; // "message", "error" or "fatal"
    QString text;
};

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new station "process": a window over the station database. The previous one is
    // closed first, as the relaunch does.
    station::TFrmEncuesta& startStation();
    station::TFrmEncuesta& window() { return *window_; }
    Respondent& respondent() { return *respondent_; }
    template <class T = QWidget> T* find(const QString& name) {
        T* widget = window_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Walks the station to the comments page (first option everywhere unless a choice is
    // given), types the comments and clicks the next control once.
    void respond(const QString& comment1 = {}, const QString& comment2 = {},
                 const Respondent::Choice& choice = {});

    // The station database file.
    QString stationFile() const;
    void stationRun(const QString& statements) { sqliteRun(stationFile(), statements); }
    QJsonArray counterRows() { return sqliteRows(stationFile(), counterSelect()); }
    // Consecutivo of the first counter row (-1 when there is none).
    int counter() {
        const QJsonArray rows = counterRows();
        return rows.isEmpty() ? -1 : rows[0][QStringLiteral("Consecutivo")].toInt(-1);
    }
    QJsonArray stationRows() { return sqliteRows(stationFile(), responsesSelect()); }

    // The concentrator folder "\\fileserver\encuestas\" (mapped under the data home), created.
    static QString concentratorFolder();
    QString concentratorFile() const;
    // A concentrator database made with this password and these statements (the fresh
    // database's when empty).
    void makeConcentrator(const QString& password = {}, const QStringList& statements = {});
    QJsonArray concentratorRows() { return sqliteRows(concentratorFile(), responsesSelect()); }
    // Writes C:\VEXA_Encuesta\concentrador.ini with this first line.
    void writeConcentratorFile(const QString& line1);
    void writeConcentratorFileBytes(const QByteArray& bytes);

    static QString counterSelect() {
        return QStringLiteral("SELECT * FROM tbl_app_Consecutivo ORDER BY rowid");
    }
    static QString responsesSelect() {
        return QStringLiteral("SELECT * FROM tbl_app_datos ORDER BY rowid");
    }

    TempDataHome home_;
    QList<Box> boxes_;

private:
    std::unique_ptr<station::TFrmEncuesta> window_;
    std::unique_ptr<Respondent> respondent_;
};

} // namespace sondix::test
