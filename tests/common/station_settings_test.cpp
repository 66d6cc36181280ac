// sondix.ini: what each line gives, what is ignored and said, and files that are no settings.
#include "sondix/station_settings.h"
#include "temp_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace sondix {
namespace {

// One file and what must come of it. The pieces in said are matched by position against the
// sentences in ignored, and an empty list means that nothing may be reported.
struct Case {
    const char* name;
    QByteArray file;
    int idle;
    int notice;
    bool scale;
    QStringList said; // a piece of each sentence said, in order
};

// The path lies inside the given home, so the home must outlive each use of the file.
QString settingsFile(const test::TempDataHome& home) {
    return home.stationFolder() + QStringLiteral("/sondix.ini");
}

// These values, no idle limit, 30 seconds of notice and no scaling, are what the other tests
// expect wherever a setting is missing or refused.
TEST(StationSettings, MissingFileIsTheDesignAndSaysNothing) {
    const test::TempDataHome home;
    const StationSettingsRead read = readStationSettings();
    EXPECT_EQ(read.settings.idleSeconds, 0);
    EXPECT_EQ(read.settings.noticeSeconds, 30);
    EXPECT_FALSE(read.settings.scaleToScreen);
    EXPECT_TRUE(read.ignored.isEmpty());
}

TEST(StationSettings, EachFileGivesItsSettingsAndNamesWhatItIgnored) {
    // A refused value costs only its own key. Inactividad takes 0 to 86400 and Aviso 1 to 3600, in
    // digits alone: "3O" ends in a letter, and "+60" is refused for its sign. The first line of a
    // key holds even when its value is refused, so Escala=2 followed by Escala=pantalla leaves
    // scaling off and reports both lines. Keys before the section or under an unknown one give
    // nothing; the unknown section is named, its keys are not.
    const QList<Case> cases = {
        {"the kiosk's own file",
         "[Estacion]\r\nInactividad=120\r\nAviso=30\r\nEscala=pantalla\r\n",
         120,
         30,
         true,
         {}},
        {"case, spaces, comments",
         "; comentario\n# otro\n\n [estacion] \n inactividad = 45 \n"
         "AVISO=5\nescala = PANTALLA\n",
         45,
         5,
         true,
         {}},
        {"byte-order mark", "\xEF\xBB\xBF[Estacion]\nInactividad=10\n", 10, 30, false, {}},
        {"Windows-1252 comment", "; configuraci\xF3n\n[Estacion]\nAviso=9\n", 0, 9, false, {}},
        {"Escala=1 is the design", "[Estacion]\nEscala=1\n", 0, 30, false, {}},
        {"Inactividad=0 is off", "[Estacion]\nInactividad=0\n", 0, 30, false, {}},
        {"non-numeric",
         "[Estacion]\nInactividad=dos minutos\nAviso=3O\n",
         0,
         30,
         false,
         {"línea 2: Inactividad=\"dos minutos\"", "línea 3: Aviso=\"3O\""}},
        {"negative",
         "[Estacion]\nInactividad=-5\nAviso=-1\n",
         0,
         30,
         false,
         {"Inactividad=\"-5\"", "Aviso=\"-1\""}},
        {"huge",
         "[Estacion]\nInactividad=99999999999999999999\nAviso=3601\n",
         0,
         30,
         false,
         {"Inactividad=\"99999999999999999999\"", "Aviso=\"3601\""}},
        {"a day is the most",
         "[Estacion]\nInactividad=86400\nAviso=3600\n",
         86400,
         3600,
         false,
         {}},
        {"Aviso of nothing",
         "[Estacion]\nAviso=0\nInactividad=\n",
         0,
         30,
         false,
         {"Aviso=\"0\"", "Inactividad=\"\""}},
        {"a sign or a fraction",
         "[Estacion]\nInactividad=+60\nAviso=1.5\n",
         0,
         30,
         false,
         {"Inactividad=\"+60\"", "Aviso=\"1.5\""}},
        {"unknown scale",
         "[Estacion]\nEscala=2\nEscala=pantalla\n",
         0,
         30,
         false,
         {"Escala=\"2\" no sirve", "línea 3: Escala repetida"}},
        {"unknown keys",
         "[Estacion]\nInactivdad=60\nColor=rojo\nAviso=12\n",
         0,
         12,
         false,
         {"línea 2: clave desconocida \"Inactivdad\"", "línea 3: clave desconocida \"Color\""}},
        {"keys outside the section",
         "Inactividad=60\n[Otra]\nAviso=5\n[Estacion]\nAviso=6\n",
         0,
         6,
         false,
         {"sección desconocida \"Otra\""}},
        {"not key=value",
         "[Estacion]\nInactividad\n=5\n",
         0,
         30,
         false,
         {"línea 2: no es una línea clave=valor", "línea 3: no es una línea clave=valor"}},
        {"the first of two equal keys holds",
         "[Estacion]\nAviso=7\naviso=8\n",
         0,
         7,
         false,
         {"línea 3: Aviso repetida"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case, so no file from the case before can be read.
        const test::TempDataHome home;
        test::writeFile(settingsFile(home), c.file);
        const StationSettingsRead read = readStationSettings();
        EXPECT_EQ(read.settings.idleSeconds, c.idle);
        EXPECT_EQ(read.settings.noticeSeconds, c.notice);
        EXPECT_EQ(read.settings.scaleToScreen, c.scale);
        // Fatal, because the loop indexes both lists; a wrong count ends the test with the later
        // cases not run.
        ASSERT_EQ(read.ignored.size(), c.said.size()) << read.ignored.join(u'\n').toStdString();
        for (qsizetype i = 0; i < c.said.size(); ++i)
            EXPECT_TRUE(read.ignored[i].contains(c.said[i])) << read.ignored[i].toStdString();
    }
}

// Teclado: the kiosk session's layout, one of two; anything else leaves the system's and says so.
TEST(StationSettings, TecladoIsLatamOrEsAndAnythingElseIsNamed) {
    // Each tuple holds the lines under the section header, the layout expected and a piece of the
    // one sentence expected, empty if there is none. The value must match as a whole, so a layout
    // with a variant in brackets is refused. Refused values leave the layout empty.
    const QList<std::tuple<QByteArray, QString, QString>> cases = {
        {"Teclado=latam", "latam", {}},
        {"teclado = ES", "es", {}},
        {"Teclado=us", "", "Teclado=\"us\" no sirve (se esperan latam o es)"},
        {"Teclado=", "", "Teclado=\"\" no sirve"},
        {"Teclado=latam(deadtilde)", "", "Teclado=\"latam(deadtilde)\" no sirve"},
        {"Teclado=es\nTeclado=latam", "es", "línea 3: Teclado repetida"},
    };
    for (const auto& [lines, layout, said] : cases) {
        SCOPED_TRACE(lines.toStdString());
        const test::TempDataHome home;
        test::writeFile(settingsFile(home), "[Estacion]\n" + lines + "\n");
        const StationSettingsRead read = readStationSettings();
        EXPECT_EQ(read.settings.keyboardLayout, layout);
        EXPECT_EQ(read.ignored.size(), said.isEmpty() ? 0 : 1);
        // The size check above does not stop the test, so the list is tested again before its
        // first sentence is read.
        if (!said.isEmpty() && !read.ignored.isEmpty()) {
            EXPECT_TRUE(read.ignored[0].contains(said)) << read.ignored[0].toStdString();
        }
    }
}

// Tactil and Voz: si (or sí) and no in any case; anything else leaves the design and says so.
TEST(StationSettings, TactilAndVozAreSiOrNoAndAnythingElseIsNamed) {
    // Each tuple holds the lines, the expected touch and voice, and a piece of the sentence
    // expected. "SÍ" needs case folding beyond ASCII for its accented letter. Figures are no
    // answer here: Voz=1 is refused, while Escala=1 is accepted. Of two equal keys the first
    // holds, so Voz=si followed by Voz=no leaves voice on.
    const QList<std::tuple<QByteArray, bool, bool, QString>> cases = {
        {"Tactil=si\nVoz=si", true, true, {}},
        {"tactil = SÍ\nvoz=No", true, false, {}},
        {"Tactil=tal vez", false, false,
         "Tactil=\"tal vez\" no sirve (se esperan si o no); vale no"},
        {"Voz=1", false, false, "Voz=\"1\" no sirve"},
        {"Voz=", false, false, "Voz=\"\" no sirve"},
        {"Voz=si\nVoz=no", false, true, "línea 3: Voz repetida"},
    };
    for (const auto& [lines, touch, voice, said] : cases) {
        SCOPED_TRACE(lines.toStdString());
        const test::TempDataHome home;
        test::writeFile(settingsFile(home), "[Estacion]\n" + lines + "\n");
        const StationSettingsRead read = readStationSettings();
        EXPECT_EQ(read.settings.touch, touch);
        EXPECT_EQ(read.settings.voice, voice);
        // No case reports more than one sentence, even those that set two keys.
        EXPECT_EQ(read.ignored.size(), said.isEmpty() ? 0 : 1);
        if (!said.isEmpty() && !read.ignored.isEmpty()) {
            EXPECT_TRUE(read.ignored[0].contains(said)) << read.ignored[0].toStdString();
        }
    }
}

// Three kinds of odd file go through one loop: bytes that are not text, text with no usable line,
// and UTF-16 with its mark, which must be read like any other settings file.
TEST(StationSettings, FilesThatAreNoSettingsGiveTheDesign) {
    QByteArray binary;
    // 7919 is odd, so the products run through all 256 byte values, zero included, 16 times over
    // the 4096 bytes. The sequence starts 0, 239, 222 and is the same in each run.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 7919) % 256));
    QByteArray garbage; // text, but no line of it a setting
    for (int i = 0; i < 50; ++i)
        garbage.append("\x01\x02 basura \x7f\n");
    // An empty said marks the case that must be read properly; the others must give the design and
    // end with this piece.
    struct FileCase {
        const char* name;
        QByteArray bytes;
        QString said;
    };
    // The UTF-16 text is 19 units long: 10 for the section, 7 for Aviso=4 and 2 line ends; the
    // closing zero is left out. Its bytes are taken as they lie in memory, so they agree with the
    // FF FE mark on a little-endian machine.
    const QList<FileCase> cases = {
        {"binary", binary, QStringLiteral("no es un archivo de texto")},
        {"lines of garbage", "[Estacion]\n" + garbage, QStringLiteral("líneas más ignoradas")},
        {"UTF-16 with its mark",
         QByteArray("\xFF\xFE", 2) +
             QByteArray::fromRawData(reinterpret_cast<const char*>(u"[Estacion]\nAviso=4\n"),
                                     19 * 2),
         QString()},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDataHome home;
        test::writeFile(settingsFile(home), c.bytes);
        const StationSettingsRead read = readStationSettings();
        EXPECT_EQ(read.settings.idleSeconds, 0);
        EXPECT_FALSE(read.settings.scaleToScreen);
        // Here the notice of 4 seconds shows that the text was decoded, not merely tolerated.
        if (c.said.isEmpty()) {
            EXPECT_EQ(read.settings.noticeSeconds, 4);
            EXPECT_TRUE(read.ignored.isEmpty());
            continue;
        }
        EXPECT_EQ(read.settings.noticeSeconds, 30);
        ASSERT_FALSE(read.ignored.isEmpty());
        // The last sentence is the one to look at, because the summary of the remaining lines
        // comes after those that were named.
        EXPECT_TRUE(read.ignored.last().contains(c.said)) << read.ignored.last().toStdString();
        // A file of garbage is not copied into the log.
        EXPECT_LE(read.ignored.size(), 11);
        for (const QString& sentence : read.ignored) {
            // The garbage holds control characters, which must not reach a sentence as they are.
            for (const QChar ch : sentence)
                EXPECT_TRUE(ch.isPrint()) << sentence.toStdString();
        }
    }
}

// A path that exists but does not read as a file is reported, unlike a missing file, which is
// silent. The settings are the design in both cases.
TEST(StationSettings, AFileThatCannotBeReadGivesTheDesignAndSaysWhy) {
    const test::TempDataHome home;
    ASSERT_TRUE(QDir().mkpath(settingsFile(home))); // a folder where the file should be
    const StationSettingsRead read = readStationSettings();
    EXPECT_EQ(read.settings.idleSeconds, 0);
    ASSERT_EQ(read.ignored.size(), 1);
    EXPECT_TRUE(read.ignored[0].contains(QStringLiteral("no se pudo leer")));
}

TEST(StationSettings, AFileWithoutReadPermissionGivesTheDesignAndSaysWhy) {
    // Root is not held back by permission bits, so the file would be read and the test would fail
    // for no fault of the code.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a file without read permission";
    const test::TempDataHome home;
    test::writeFile(settingsFile(home), "[Estacion]\nInactividad=60\n");
    // setPermissions() replaces the whole set, so the owner keeps writing and loses reading. It
    // has to come after the file is written.
    ASSERT_TRUE(QFile::setPermissions(settingsFile(home), QFileDevice::WriteOwner));
    const StationSettingsRead read = readStationSettings();
    // The file asks for 60, so 0 shows that none of it was taken.
    EXPECT_EQ(read.settings.idleSeconds, 0);
    ASSERT_EQ(read.ignored.size(), 1);
    EXPECT_TRUE(read.ignored[0].contains(QStringLiteral("no se pudo leer")));
}

} // namespace
} // namespace sondix

namespace sondix {
namespace {

// The kit's commented sample: as shipped it is the design; each key, once its ";" is taken
// away, is read without a word.
TEST(StationSettings, TheKitsSampleIsTheDesignAndEachOfItsKeysReads) {
    QFile file(QStringLiteral(SONDIX_KIT_SETTINGS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const test::TempDataHome home;
    // Copied into the temporary home, since readStationSettings() takes no path and looks in the
    // station's folder.
    test::writeFile(settingsFile(home), bytes);
    StationSettingsRead read = readStationSettings();
    EXPECT_EQ(read.settings.idleSeconds, 0);
    EXPECT_EQ(read.settings.noticeSeconds, 30);
    EXPECT_FALSE(read.settings.scaleToScreen);
    EXPECT_TRUE(read.ignored.isEmpty()) << read.ignored.join(u'\n').toStdString();

    QByteArray uncommented = bytes;
    // The newline in the pattern limits the change to a ";" that opens a line and stands right
    // before the key, so explanations that mention a key stay comments. A key missing from this
    // list stays commented out and is not tested here.
    for (const char* key : {"Inactividad=", "Aviso=", "Escala=", "Teclado="})
        uncommented.replace(QByteArray("\n;") + key, QByteArray("\n") + key);
    test::writeFile(settingsFile(home), uncommented);
    read = readStationSettings();
    // 120 seconds, scaling and the latam layout all differ from the design, so they can only come
    // from the uncommented lines.
    EXPECT_EQ(read.settings.idleSeconds, 120);
    EXPECT_EQ(read.settings.noticeSeconds, 30);
    EXPECT_TRUE(read.settings.scaleToScreen);
    EXPECT_EQ(read.settings.keyboardLayout, QStringLiteral("latam"));
    EXPECT_TRUE(read.ignored.isEmpty()) << read.ignored.join(u'\n').toStdString();
}

} // namespace
} // namespace sondix
