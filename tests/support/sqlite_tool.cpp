/*
 * Runs the sqlite3 program as a child process, once per call, and returns what it prints. Both
 * public functions go through one helper, which turns a failed start, a timeout or a nonzero exit
 * code into a gtest failure; the reading function then parses the JSON output into rows.
 */
#include "sqlite_tool.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace sondix::test {

namespace {

// Runs the sqlite3 tool; its standard output, or a failure of the test.
QByteArray sqliteTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-bail")} + arguments);
    // False when the program could not be started as well as after 30 seconds.
    if (!tool.waitForFinished(30000)) {
        ADD_FAILURE() << "sqlite3 did not run: " << tool.errorString().toStdString();
        return {};
    }
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

} // namespace

QJsonArray sqliteRows(const QString& file, const QString& select) {
    const QByteArray out = sqliteTool({QStringLiteral("-json"), file, select});
    if (out.trimmed().isEmpty())
        return {}; // no rows: the tool prints nothing
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    // Records the failure and goes on; an unparsable document yields an empty array.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.array();
}

void sqliteRun(const QString& file, const QString& statements) {
    sqliteTool({file, statements});
}

} // namespace sondix::test
