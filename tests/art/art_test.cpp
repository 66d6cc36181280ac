// The embedded pictures: present, of the sizes the window lays out, transparent where they
// stand on the background, and the drawn "Continuar" button under the window's click area.
#include "sondix/art/art.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace sondix::art;

namespace {

QImage load(const QString& path) {
    QImage image(path);
    EXPECT_FALSE(image.isNull()) << qPrintable(path);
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
    for (const auto& [path, size] : pictures)
        EXPECT_EQ(load(path).size(), size) << qPrintable(path);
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

TEST(Art, TheButtonIsDrawnUnderTheClickArea) {
    const QImage with = load(kBackground);
    const QImage without = load(kEndBackground);
    const QRect clickArea(623, 560, 169, 32);
    // JPEG coding of the button's blocks may touch a few pixels next to it.
    const QRect near = clickArea.adjusted(-16, -16, 16, 16);

    int changedInside = 0;
    int worstOutside = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const int d = difference(with.pixel(x, y), without.pixel(x, y));
            if (clickArea.contains(x, y))
                changedInside += d > 60;
            else if (!near.contains(x, y))
                worstOutside = std::max(worstOutside, d);
        }
    }
    EXPECT_GT(changedInside, clickArea.width() * clickArea.height() / 3);
    EXPECT_LE(worstOutside, 6);
}
