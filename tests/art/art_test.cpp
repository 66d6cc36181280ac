// The embedded pictures: present, of the sizes the window lays out, transparent where they
// stand on the background, each palette true to its drawing, every picture read in place, and
// the drawn "Continuar" button under the window's click area.
#include "canvas.h"
#include "pictures.h"
#include "sondix/art/art.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QResource>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace sondix::art;

namespace {

// Our reader's picture (the opacity from the palette's fourth bytes).
QImage load(const QString& path) {
    QImage image = picture(path);
    EXPECT_FALSE(image.isNull()) << qPrintable(path);
    return image;
}

// The same picture with every colour opaque: what a reader of plain BMP makes of the file.
QImage opaque(QImage image) {
    QList<QRgb> colours = image.colorTable();
    for (QRgb& c : colours)
        c = qRgb(qRed(c), qGreen(c), qBlue(c));
    image.setColorTable(colours);
    return image;
}

int difference(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

} // namespace

TEST(Art, EveryPictureHasItsSize) {
    const std::pair<QString, QSize> pictures[] = {
        {kBackground, {800, 600}},         {kEndBackground, {800, 600}},
        {kAltivenLogo, {407, 122}},        {kConsultancyLogo, {150, 100}},
        {kConsultancyLogoSmall, {72, 48}}, {kVexaEmblem, {80, 100}},
        {kVexaEmblemSmall, {38, 48}},      {kProgramIcon, {48, 48}},
        {facePath(1), {48, 48}},           {facePath(2), {48, 48}},
        {facePath(3), {48, 48}},           {facePath(4), {48, 48}},
        {facePath(5), {48, 48}},
    };
    for (const auto& [path, size] : pictures) {
        EXPECT_EQ(load(path).size(), size) << qPrintable(path);
        // Read in place: the same pixels and colours as Qt's own reader of BMP finds.
        EXPECT_EQ(opaque(load(path)), QImage(path)) << qPrintable(path);
    }
    EXPECT_TRUE(picture(QStringLiteral(":/art/none.bmp")).isNull());
}

TEST(Art, EveryPictureIsReadWhereTheProgramHoldsIt) {
    const QString paths[] = {
        kBackground, kEndBackground,   kAltivenLogo, kConsultancyLogo, kConsultancyLogoSmall,
        kVexaEmblem, kVexaEmblemSmall, kProgramIcon, facePath(1),      facePath(2),
        facePath(3), facePath(4),      facePath(5)};
    for (const QString& path : paths) {
        const QResource stored(path);
        ASSERT_EQ(stored.compressionAlgorithm(), QResource::NoCompression) << qPrintable(path);
        const QImage image = picture(path);
        ASSERT_EQ(image.format(), QImage::Format_Indexed8) << qPrintable(path);
        // Neither decoded nor copied: the pixels are the resource's own bytes.
        const auto* first = reinterpret_cast<const uchar*>(stored.data());
        EXPECT_GE(image.constBits(), first) << qPrintable(path);
        EXPECT_LE(image.constBits() + image.sizeInBytes(), first + stored.size())
            << qPrintable(path);
    }
}

TEST(Art, NoPathIsNoPictureAndNoWarning) {
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages.append(text); });
    const QImage none = picture(QString());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(QLatin1Char('\n')));
}

TEST(Art, FaceNumbersOutsideOneToFiveHaveNoPicture) {
    EXPECT_TRUE(facePath(0).isEmpty());
    EXPECT_TRUE(facePath(6).isEmpty());
}

TEST(Art, PicturesOnTheBackgroundHaveTransparentCornersAndOpaqueMiddles) {
    const QString paths[] = {facePath(1), facePath(2),      facePath(3),  facePath(4), facePath(5),
                             kVexaEmblem, kVexaEmblemSmall, kAltivenLogo, kProgramIcon};
    for (const QString& path : paths) {
        const QImage image = load(path);
        const QRect r = image.rect();
        for (QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << qPrintable(path);
        // Something is drawn: a good share of the picture is opaque.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        EXPECT_GT(opaque, image.width() * image.height() / 8) << qPrintable(path);
    }
}

TEST(Art, TheFiveFacesDiffer) {
    for (int a = 1; a <= 5; ++a)
        for (int b = a + 1; b <= 5; ++b)
            EXPECT_NE(load(facePath(a)), load(facePath(b))) << a << " and " << b;
}

// Each picture is embedded in 256 colours. Error diffusion scatters each pixel's error over its
// neighbours: a pixel may be a little off, but the average of a 5 x 5 square of them stays close
// to the drawing. A palette that misses some of the picture's colours, or bands, shows in those
// averages. Pixels are compared as drawn over a background (premultiplied by their opacity).
TEST(Art, EveryPictureHoldsItsDrawingInAPalette) {
    artgen::loadFonts();
    const std::pair<QString, std::function<QImage()>> pictures[] = {
        {kBackground, [] { return artgen::background(true); }},
        {kEndBackground, [] { return artgen::background(false); }},
        {kAltivenLogo, artgen::altivenLogo},
        {kConsultancyLogo,
         [] {
             return artgen::consultancyLogo({150, 100});
         }},
        {kConsultancyLogoSmall,
         [] {
             return artgen::consultancyLogo({72, 48});
         }},
        {kVexaEmblem,
         [] {
             return artgen::vexaEmblem({80, 100});
         }},
        {kVexaEmblemSmall,
         [] {
             return artgen::vexaEmblem({38, 48});
         }},
        {kProgramIcon, artgen::programIcon},
        {facePath(1), [] { return artgen::face(1); }},
        {facePath(5), [] { return artgen::face(5); }},
    };
    for (const auto& [path, draw] : pictures) {
        const QImage stored = load(path);
        EXPECT_EQ(stored.format(), QImage::Format_Indexed8) << qPrintable(path);
        EXPECT_LE(stored.colorCount(), 256) << qPrintable(path);
        const QImage shown = stored.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = draw().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(shown.size(), drawn.size()) << qPrintable(path);

        const auto channels = [](QRgb p) {
            return std::array<int, 4>{qAlpha(p), qRed(p), qGreen(p), qBlue(p)};
        };
        long long total = 0;
        int worstAverage = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const auto a = channels(shown.pixel(x, y)), b = channels(drawn.pixel(x, y));
                for (std::size_t c = 0; c < 4; ++c)
                    total += std::abs(a[c] - b[c]);
            }
        }
        for (int y = 2; y + 2 < drawn.height(); ++y) {
            for (int x = 2; x + 2 < drawn.width(); ++x) {
                std::array<int, 4> sum{};
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        const auto a = channels(shown.pixel(x + dx, y + dy));
                        const auto b = channels(drawn.pixel(x + dx, y + dy));
                        for (std::size_t c = 0; c < 4; ++c)
                            sum[c] += a[c] - b[c];
                    }
                }
                for (const int v : sum)
                    worstAverage = std::max(worstAverage, std::abs(v) / 25);
            }
        }
        // Per channel, in levels of 255.
        const double mean = double(total) / 4 / double(drawn.width() * drawn.height());
        std::printf("%s: %.2f levels on average, %d at worst over 5 x 5\n", qPrintable(path), mean,
                    worstAverage);
        EXPECT_LE(mean, 1.5) << qPrintable(path);
        EXPECT_LE(worstAverage, 16) << qPrintable(path);
    }
}

TEST(Art, TheButtonIsDrawnUnderTheClickArea) {
    artgen::loadFonts();
    const QImage with = artgen::background(true).convertToFormat(QImage::Format_RGB32);
    const QImage without = artgen::background(false).convertToFormat(QImage::Format_RGB32);
    const QRect clickArea(623, 560, 169, 32);

    int changedInside = 0;
    int worstOutside = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const int d = difference(with.pixel(x, y), without.pixel(x, y));
            if (clickArea.contains(x, y))
                changedInside += d > 60;
            else
                worstOutside = std::max(worstOutside, d);
        }
    }
    EXPECT_GT(changedInside, clickArea.width() * clickArea.height() / 3);
    EXPECT_EQ(worstOutside, 0);
}
