/*
 * Checks the file functions that take Windows paths: reading text lines, testing for a file,
 * creating folders and copying. Each test builds its own temporary home, prepares or inspects real
 * files there, and calls the functions mostly with the Windows name, so the mapping between the
 * two is tested as well. Failures are compared by message or error number, and for copying also by
 * what is left on disk.
 */
#include "database_fixture.h"
#include "sondix/platform/error.h"
#include "sondix/platform/files.h"
#include "temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace platform = sondix::platform;
using sondix::test::errorOf;
using sondix::test::TempDataHome;
using sondix::test::writeFile;

namespace {

// The drive letter is in lower case here and in upper case in other tests; both must lead to the
// same folder.
const QString kIni = QStringLiteral(R"(c:\VEXA_Encuesta\concentrador.ini)");

// Encodes text as UTF-16 behind its byte order mark. Each unit is split by shifting, so the result
// does not depend on the machine's own byte order: ñ, U+00F1, becomes F1 00 in little endian and
// 00 F1 in big endian.
QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

struct TextCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

} // namespace

TEST(ReadTextLines, HonoursByteOrderMarksAndEveryLineEnd) {
    TempDataHome home;
    const QString folder = QStringLiteral(R"(\\srvdatos\encuestas\)");
    const QString accented = QStringLiteral(R"(C:\Año\)");
    // A line end closes a line and does not open another, so "a\nb\n" gives two lines, while an
    // empty file still gives one empty line. CR LF counts as one end: "a\r\n\r\nb" has a single
    // empty line in the middle. Blanks are kept and no final backslash is added.
    const TextCase cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF\\\\srvdatos\\encuestas\\\r\nrest", {folder, "rest"}},
        {"UTF-8 mark, accents", "\xEF\xBB\xBF" + accented.toUtf8() + "\r\n", {accented}},
        {"UTF-16 LE mark", utf16(accented + "\r\nz", true), {accented, "z"}},
        {"UTF-16 BE mark", utf16(accented + "\nz", false), {accented, "z"}},
        {"no mark", "C:\\VEXA_Concentrador\\\r\n", {R"(C:\VEXA_Concentrador\)"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"CR LF with an empty line", "a\r\n\r\nb", {"a", "", "b"}},
        {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty file", "", {""}},
        {"only a mark", "\xEF\xBB\xBF", {""}},
        {"only a line end", "\r\n", {""}},
        {"empty first line", "\r\nsecond\r\n", {"", "second"}},
        {"spaces kept", "  C:\\x\\  \r\n", {R"(  C:\x\  )"}},
        {"no final backslash", "C:\\VEXA_Concentrador\r\n", {R"(C:\VEXA_Concentrador)"}},
        // Without a mark: valid UTF-8 is UTF-8, anything else the Windows 8-bit code page.
        {"no mark, UTF-8", "\\\\srv\\A\xC3\xB1o\\\r\n", {R"(\\srv\Año\)"}},
        {"no mark, 8-bit", "\\\\srv\\A\xF1o\\\r\nNi\xF1o", {R"(\\srv\Año\)", "Niño"}},
        {"no mark, 8-bit 0x80 to 0x9F",
         "\x80 \x93x\x94 \x81\x8D\x8F\x90\x9D \x9F",
         {QStringLiteral("€ “x” \u0081\u008D\u008F\u0090\u009D Ÿ")}},
        {"no mark, UTF-8 cut short", "A\xC3", {QStringLiteral("AÃ")}},
    };
    for (const TextCase& c : cases) {
        // Every case overwrites the same file, written by its real path and read by its Windows
        // name.
        writeFile(home.stationFolder() + QStringLiteral("/concentrador.ini"), c.bytes);
        EXPECT_EQ(platform::readTextLines(kIni), c.lines) << c.name;
    }
}

TEST(ReadTextLines, MissingFileOrFolderIsAnErrorNamingIt) {
    TempDataHome home;
    const QString file = home.stationFolder() + QStringLiteral("/concentrador.ini");
    EXPECT_TRUE(errorOf([] { platform::readTextLines(kIni); }).contains(file));
    // Makes a folder with the file's own name. It exists but cannot be read as text, and the error
    // must name it too.
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_TRUE(errorOf([] { platform::readTextLines(kIni); }).contains(file));
}

TEST(FileExists, OnlyForFiles) {
    TempDataHome home;
    // Neither the file nor its folder exists yet, and the answer is a plain false, not an error.
    EXPECT_FALSE(platform::fileExists(kIni));
    ASSERT_TRUE(QDir().mkpath(home.stationFolder()));
    EXPECT_FALSE(platform::fileExists(QStringLiteral(R"(C:\VEXA_Encuesta)")));
    writeFile(home.stationFolder() + QStringLiteral("/concentrador.ini"), "x");
    EXPECT_TRUE(platform::fileExists(kIni));
}

TEST(CreateFolder, ReportsWindowsErrorNumbers) {
    TempDataHome home;
    const QString folder = QStringLiteral(R"(C:\VEXA_Encuesta)");
    platform::createFolder(folder);
    EXPECT_TRUE(QFileInfo(home.stationFolder()).isDir());

    // Creating a folder that is already there is an error, not a silent success, so callers have
    // to expect 183.
    EXPECT_EQ(errorOf([&] { platform::createFolder(folder); }), QStringLiteral("I/O error 183."));
    try {
        // Only the last folder of a path is created. A missing parent gives error 3 and is not
        // made along the way.
        platform::createFolder(QStringLiteral(R"(C:\Falta\VEXA_Encuesta)"));
        ADD_FAILURE() << "a folder under a missing parent was created";
    } catch (const platform::IOError& e) {
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(e.message(), QStringLiteral("I/O error 3."));
    }
}

TEST(CreateFolder, DriveRootExistsEvenOnAFreshDataHome) {
    TempDataHome home;
    // Removes the real folder that stands for drive C. Unlike any other missing parent, the drive
    // root must not lead to error 3.
    ASSERT_TRUE(QDir(home.driveC()).removeRecursively());
    platform::createFolder(QStringLiteral(R"(c:\VEXA_Encuesta)"));
    EXPECT_TRUE(QFileInfo(home.stationFolder()).isDir());
}

TEST(CopyFile, ReplacesTheTargetAndKeepsPermissions) {
    TempDataHome home;
    const QString kit = home.path() + QStringLiteral("/kit");
    writeFile(kit + QStringLiteral("/Sondix.exe"), "new program");
    ASSERT_TRUE(QFile::setPermissions(kit + QStringLiteral("/Sondix.exe"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString target = home.stationFolder() + QStringLiteral("/Sondix.exe");
    // The old content is the longer one, so a copy that wrote over it without shortening the file
    // would leave a tail behind "new program".
    writeFile(target, "old program, longer than the new one");

    platform::copyFile(kit + QStringLiteral("/Sondix.exe"),
                       QStringLiteral(R"(c:\VEXA_Encuesta\Sondix.exe)"));
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("new program"));
    // The source was made executable above, and the copy has to carry that over.
    EXPECT_TRUE(QFileInfo(target).isExecutable());
}

TEST(CopyFile, FailureNamesBothFilesAndLeavesTheTargetWhole) {
    TempDataHome home;
    const QString kit = home.path() + QStringLiteral("/kit");
    const QString target = home.stationFolder() + QStringLiteral("/Sondix.exe");
    writeFile(target, "old program");
    ASSERT_TRUE(QDir().mkpath(kit + QStringLiteral("/folder.exe")));
    writeFile(kit + QStringLiteral("/Sondix.exe"), "new program");
    // Two cases fail on the source, the third on a target whose folder is missing.
    const struct {
        QString source;
        QString target;
        const char* reason;
    } cases[] = {
        {kit + QStringLiteral("/missing.exe"), target, "does not exist"},
        {kit + QStringLiteral("/folder.exe"), target, "not a file"},
        {kit + QStringLiteral("/Sondix.exe"), home.driveC() + QStringLiteral("/Falta/Sondix.exe"),
         ""},
    };
    for (const auto& c : cases) {
        const QString error = errorOf([&] { platform::copyFile(c.source, c.target); });
        EXPECT_TRUE(error.contains(c.source)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.target)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
    // Checked after all the cases: the two aimed at this target must have failed before touching
    // its content.
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old program"));
    // The failed copy must not have created the missing folder either.
    EXPECT_FALSE(QFileInfo::exists(home.driveC() + QStringLiteral("/Falta")));
}
