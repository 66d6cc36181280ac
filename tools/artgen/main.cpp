// Draws every picture of the survey station into the folder given as the only argument.
#include "canvas.h"
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <functional>

// Pairs output file names with drawing functions in one table, then draws, reduces to a palette
// and saves the pictures one after another in table order. The QGuiApplication has to exist before
// fonts or text are touched, and loadFonts() has to run before the first drawing, because
// lettering takes whichever family is set at that moment. The first failure ends the run and
// leaves the files already written in place. The exit status is 2 for a wrong argument count, 1
// when the folder or a picture cannot be written, 0 otherwise.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath() also succeeds when the folder already exists, so a second run overwrites the
    // earlier pictures.
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "artgen: cannot create %s\n", argv[1]);
        return 1;
    }
    artgen::loadFonts();

    // The lambdas bind the arguments so that all entries share one signature without parameters. A
    // small variant is scaled straight from the large canvas: consultancyLogo({72, 48}) goes from
    // 600 x 400 to 72 x 48 in one step.
    const std::pair<const char*, std::function<QImage()>> pictures[] = {
        {"fondo.bmp", [] { return artgen::background(true); }},
        {"fondo_fin.bmp", [] { return artgen::background(false); }},
        {"cara1.bmp", [] { return artgen::face(1); }},
        {"cara2.bmp", [] { return artgen::face(2); }},
        {"cara3.bmp", [] { return artgen::face(3); }},
        {"cara4.bmp", [] { return artgen::face(4); }},
        {"cara5.bmp", [] { return artgen::face(5); }},
        {"altiven.bmp", artgen::altivenLogo},
        {"consultora.bmp",
         [] {
             return artgen::consultancyLogo({150, 100});
         }},
        {"consultora_chica.bmp",
         [] {
             return artgen::consultancyLogo({72, 48});
         }},
        {"vexa.bmp",
         [] {
             return artgen::vexaEmblem({80, 100});
         }},
        {"vexa_chico.bmp",
         [] {
             return artgen::vexaEmblem({38, 48});
         }},
        {"icono.bmp", artgen::programIcon},
    };
    for (const auto& [name, draw] : pictures) {
        const QString path = out.filePath(QLatin1String(name));
        // Every picture in 256 colours at most: the station holds each in a byte a pixel.
        if (!artgen::save(artgen::toPalette(draw()), path)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
