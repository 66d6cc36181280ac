// sondix.log: the line a failed forwarding leaves, with its time and cause and without secrets,
// and the rotation that keeps the file small.
#include "temp_env.h"

#include "sondix/platform/error.h"
#include "sondix/station_log.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace sondix::test {

namespace {

TEST(StationLogTest, LineHoldsTimeAndCauseWithSecretsBlanked) {
    const QDateTime when(QDate(2026, 12, 15), QTime(11, 40, 2), Qt::OffsetFromUTC, -6 * 3600);
    const platform::DatabaseError cause = platform::DatabaseError::fromSqlite(
        QStringLiteral("database is locked (executing on /srv/kqz590/DBEncuesta.mdb)\r\n"
                       "valor: Buen ambiente, sala 4"),
        5, QStringLiteral("/srv/kqz590/DBEncuesta.mdb"));
    const QString line = forwardingFailureLine(
        when, cause, {QStringLiteral("kqz590"), QStringLiteral("Buen ambiente"), QString()});
    EXPECT_EQ(line, QStringLiteral("2026-12-15T11:40:02-06:00 No se pudo enviar al concentrador: "
                                   "database is locked (executing on /srv/***/DBEncuesta.mdb)  "
                                   "valor: ***, sala 4 [código 5]"));
}

// A garbage concentrador.ini line reaches the log inside the cause: its control characters are
// written escaped, so the log stays one line of text a terminal shows as it is.
TEST(StationLogTest, ControlCharactersOfTheCauseAreWrittenEscaped) {
    const QDateTime when(QDate(2026, 12, 15), QTime(11, 40, 2), Qt::OffsetFromUTC, 3600);
    const platform::Error cause(QStringLiteral("the concentrator folder \"\x01\x1b[2J\\\\srv\x07"
                                               "\x7f\u0085\tA\u00f1o\" is empty or relative"));
    EXPECT_EQ(
        stationLogLine(when, QStringLiteral("No se pudo enviar al concentrador"), cause, {}),
        QStringLiteral("2026-12-15T11:40:02+01:00 No se pudo enviar al concentrador: the "
                       "concentrator folder \"\\x01\\x1b[2J\\\\srv\\x07\\x7f\\x85\\x09A\u00f1o\" "
                       "is empty or relative"));
}

TEST(StationLogTest, RotatesPastItsLimitKeepingTheNewestLines) {
    TempDataHome home;
    ASSERT_TRUE(QDir().mkpath(home.stationFolder()));
    constexpr qint64 kLimit = 1000;
    for (int i = 0; i < 100; ++i)
        appendToStationLog(QStringLiteral("línea %1 ").arg(i, 3, 10, QLatin1Char('0')) +
                               QString(40, QLatin1Char('x')),
                           kLimit);

    QFile current(home.stationFolder() + QStringLiteral("/sondix.log"));
    QFile older(home.stationFolder() + QStringLiteral("/sondix.log.1"));
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_LE(current.size(), kLimit);
    EXPECT_LE(older.size(), kLimit);
    // Whole lines only, the newest last, and the older file ending where the current one starts.
    const QStringList now = QString::fromUtf8(current.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList before = QString::fromUtf8(older.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(now.isEmpty());
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(now.last().startsWith(QStringLiteral("línea 099 "))) << now.last().toStdString();
    const int first = now.first().mid(6, 3).toInt();
    EXPECT_EQ(before.last().mid(6, 3).toInt(), first - 1);
    for (const QString& line : now + before)
        EXPECT_EQ(line.size(), 50) << line.toStdString();
}

} // namespace
} // namespace sondix::test
