#pragma once
// One function per picture of the station; each returns the picture at its final size.
#include <QImage>

namespace artgen {

// The window's 800 x 600 background: green gradient with soft light rays, with or without the
// drawn "Continuar" button at the bottom right.
QImage background(bool withButton);

// Face 1 (unhappy) to 5 (delighted), 48 x 48 on transparency.
QImage face(int number);

QImage altivenLogo();               // 407 x 122, transparent
QImage consultancyLogo(QSize size); // opaque white card, any size of aspect 3:2
QImage vexaEmblem(QSize size);      // cog wheel over the word VEXA, aspect 4:5, transparent
QImage programIcon();               // 48 x 48, transparent

// The picture in 256 colours at most (Format_Indexed8), its palette chosen for it, its
// gradients dithered so that they show no bands; fully transparent pixels stay so.
QImage toPalette(const QImage& picture);

} // namespace artgen
