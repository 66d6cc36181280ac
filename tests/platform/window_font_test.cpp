// The windows' font read two ways, each in a process of its own: with the font configuration read
// before QApplication, as the station reads it, and without, as the installer and the other tests
// start. Reading it first only moves the reading: the family, its faces and every text's measure
// must come out the same, and the family must be the Tahoma of the system's files.
//
//   window_font_test                      the test
//   window_font_test --measure first      prints what a window would use, the configuration read
//                                         first
//   window_font_test --measure plain      the same, as Qt reads it
#include "sondix/platform/fonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The family, how often the font database lists it, its faces, and the advance and face of a
// sentence at the sizes the windows use, regular and bold.
int measure(int argc, char** argv, bool readFirst) {
    if (readFirst)
        sondix::platform::readFontConfiguration();
    QGuiApplication app(argc, argv);

    const QString family = sondix::platform::windowFontFamily();
    QTextStream out(stdout);
    out << family << '\n'
        << QFontDatabase::families().count(family) << '\n'
        << QFontDatabase::styles(family).join(QLatin1Char(',')) << '\n';
    const QString sentence = QStringLiteral("¡Gracias por su participación! Encuesta 2013");
    for (const int pixels : {11, 13, 21, 32, 48}) {
        for (const bool bold : {false, true}) {
            QFont font(family);
            font.setPixelSize(pixels);
            font.setBold(bold);
            out << pixels << (bold ? " bold " : " regular ") << QFontInfo(font).styleName() << ' '
                << QFontMetrics(font).horizontalAdvance(sentence) << '\n';
        }
    }
    return 0;
}

QStringList measured(const char* how) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), QLatin1String(how)});
    EXPECT_TRUE(child.waitForFinished(30000)) << how;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << how;
    EXPECT_EQ(child.exitCode(), 0) << how << child.readAllStandardError().toStdString();
    return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
}

TEST(WindowFont, ReadingTheConfigurationFirstChangesNothingAWindowMeasures) {
    const QStringList readFirst = measured("first");
    const QStringList without = measured("plain");
    ASSERT_GE(without.size(), 13);
    EXPECT_EQ(readFirst, without);

    EXPECT_EQ(without[0], QStringLiteral("Tahoma")) << "fonts-wine provides Tahoma";
    EXPECT_EQ(readFirst[1], QStringLiteral("1")) << "the family is listed once";
    // Both files were read: the bold face is Tahoma's own, not the regular one made bolder.
    EXPECT_TRUE(without[2].contains(QStringLiteral("Bold"))) << without[2].toStdString();
    for (int line = 3; line + 1 < 13; line += 2) {
        EXPECT_TRUE(without[line].contains(QStringLiteral(" regular Regular ")))
            << without[line].toStdString();
        EXPECT_TRUE(without[line + 1].contains(QStringLiteral(" bold Bold ")))
            << without[line + 1].toStdString();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--measure") == 0)
        return measure(argc, argv, qstrcmp(argv[2], "first") == 0);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
