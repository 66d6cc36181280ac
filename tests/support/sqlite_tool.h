#pragma once
// Database files read back with the sqlite3 command-line tool, independently of the code under
// test.
#include <QJsonArray>
#include <QString>

namespace sondix::test {

// The rows a select yields, each an object keyed by column name (NULL as null), read by the
// sqlite3 tool. Fails the test when the tool fails.
QJsonArray sqliteRows(const QString& file, const QString& select);
// Runs statements with the sqlite3 tool; fails the test when one fails.
void sqliteRun(const QString& file, const QString& statements);

} // namespace sondix::test
