#pragma once
// The station's pictures among the program's resources. They are drawn at build time by
// tools/artgen; linking sondix_art embeds them.
#include <QImage>
#include <QString>

namespace sondix::art {

// Every picture holds 256 colours at most (a palette), one byte a pixel, in an uncompressed 8-bit
// BMP file stored top-down whose palette gives each colour's opacity in the fourth byte of its
// entry (a reader of plain BMP sees the picture opaque). The two backgrounds are opaque.
inline constexpr char kBackground[] = ":/art/fondo.bmp";           // 800 x 600, with "Continuar"
inline constexpr char kEndBackground[] = ":/art/fondo_fin.bmp";    // 800 x 600, without it
inline constexpr char kAltivenLogo[] = ":/art/altiven.bmp";        // 407 x 122
inline constexpr char kConsultancyLogo[] = ":/art/consultora.bmp"; // 150 x 100
inline constexpr char kConsultancyLogoSmall[] = ":/art/consultora_chica.bmp"; // 72 x 48
inline constexpr char kVexaEmblem[] = ":/art/vexa.bmp";                       // 80 x 100
inline constexpr char kVexaEmblemSmall[] = ":/art/vexa_chico.bmp";            // 38 x 48
inline constexpr char kProgramIcon[] = ":/art/icono.bmp";                     // 48 x 48

// The face picture numbered 1 (unhappy) to 5 (delighted), 48 x 48; empty for other numbers.
QString facePath(int face);

// One of the pictures above, or of the faces; a missing one, or a file of another form, gives a
// null image. A picture is neither decoded nor copied: the image reads its pixels where the
// program holds them (read-only), which saves the time to decode it, and memory beyond those
// pages. Unlike QImage(path), this never asks Qt's image plugins what the file holds (the first
// picture read that way loads every plugin installed: start-up time and memory).
QImage picture(const QString& path);

} // namespace sondix::art
