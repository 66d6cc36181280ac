#pragma once
// A fresh station database at C:\VEXA_Encuesta\DBEncuesta.mdb in a temporary data home, made
// the way sondix-mkdb makes one.
#include "temp_env.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace sondix::test {

class FreshDatabase : public ::testing::Test {
protected:
    void SetUp() override;

    // The mapped station database file.
    QString file() const;
    // The concentrator string for a folder (line 1 of concentrador.ini), as the station builds it.
    static QString stringForFolder(const QString& folder);
    // The local string with another database password.
    static QString stringWithPassword(const QString& password);

    TempDataHome home;
};

// The message of the platform error that the action throws; empty when it throws none.
QString errorOf(const std::function<void()>& action);

// Bytes of a file (empty when it cannot be read).
QByteArray contentsOf(const QString& file);

} // namespace sondix::test
