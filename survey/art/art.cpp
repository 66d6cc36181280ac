#include "sondix/art/art.h"

#include <QByteArrayView>
#include <QResource>
#include <QtEndian>

#include <optional>

namespace sondix::art {

namespace {

// An uncompressed 8-bit BMP stored top-down: its size, its palette (each colour's opacity in the
// fourth byte of its entry) and where its rows start.
struct Bitmap {
    int width = 0;
    int height = 0;
    qsizetype stride = 0;
    qsizetype rowsAt = 0;
    QList<QRgb> palette;
};

std::optional<Bitmap> readBitmapHeaders(QByteArrayView file) {
    constexpr qsizetype kFileHeader = 14;
    constexpr qsizetype kInfoHeader = 40;
    if (file.size() < kFileHeader + kInfoHeader || !file.startsWith("BM"))
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(file.data());
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes + at); };
    const auto i32 = [&](qsizetype at) { return qFromLittleEndian<qint32>(bytes + at); };
    const quint32 infoSize = u32(kFileHeader);
    const qint32 width = i32(kFileHeader + 4);
    const qint32 height = i32(kFileHeader + 8);
    const quint32 colours = u32(kFileHeader + 32);
    // One plane of 8 bits, no compression, rows from the top (a negative height).
    if (infoSize < kInfoHeader || u16(kFileHeader + 12) != 1 || u16(kFileHeader + 14) != 8 ||
        u32(kFileHeader + 16) != 0 || width <= 0 || width > 32768 || height >= 0 ||
        height < -32768 || colours > 256)
        return std::nullopt;
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = -height;
    bitmap.stride = (qsizetype(width) + 3) / 4 * 4;
    bitmap.rowsAt = qsizetype(u32(10));
    const qsizetype paletteAt = kFileHeader + qsizetype(infoSize);
    const qsizetype count = colours == 0 ? 256 : qsizetype(colours);
    if (paletteAt + count * 4 > bitmap.rowsAt ||
        bitmap.rowsAt + bitmap.stride * bitmap.height > file.size())
        return std::nullopt;
    for (qsizetype i = 0; i < count; ++i) {
        const uchar* quad = bytes + paletteAt + i * 4; // blue, green, red, opacity
        bitmap.palette.append(qRgba(quad[2], quad[1], quad[0], quad[3]));
    }
    return bitmap;
}

} // namespace

QString facePath(int face) {
    if (face < 1 || face > 5)
        return {};
    return QStringLiteral(":/art/cara%1.bmp").arg(face);
}

QImage picture(const QString& path) {
    if (path.isEmpty())
        return {};
    const QResource stored(path);
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression)
        return {};
    const QByteArrayView file(stored.data(), stored.size());
    const std::optional<Bitmap> bitmap = readBitmapHeaders(file);
    if (!bitmap)
        return {};
    // Constructed on const data: the image never writes to it, and its palette is metadata, set
    // without a copy of the pixels.
    QImage image(reinterpret_cast<const uchar*>(file.data() + bitmap->rowsAt), bitmap->width,
                 bitmap->height, bitmap->stride, QImage::Format_Indexed8);
    image.setColorTable(bitmap->palette);
    return image;
}

} // namespace sondix::art
