#include "canvas.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>

namespace artgen {

namespace {
QString& family() {
    static QString name = QStringLiteral("DejaVu Sans");
    return name;
}
} // namespace

Canvas::Canvas(QSize size, int scale)
    : size_(size), image_(size * scale, QImage::Format_ARGB32_Premultiplied) {
    image_.fill(Qt::transparent);
    painter_.begin(&image_);
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
    painter_.scale(scale, scale);
}

QImage Canvas::finish(QSize size) {
    painter_.end();
    return image_.scaled(size.isValid() ? size : size_, Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
}

void loadFonts() {
    const QString dir = QStringLiteral("/usr/share/wine/fonts/");
    QString tahoma;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(dir + QLatin1String(file));
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            tahoma = QFontDatabase::applicationFontFamilies(id).first();
    }
    if (!tahoma.isEmpty())
        family() = tahoma;
}

QFont font(qreal pixelSize, bool bold) {
    QFont f(family());
    f.setPixelSize(std::max(1, int(pixelSize)));
    f.setBold(bold);
    // The canvas is scaled: hinting for the small size would distort the large drawing.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

qreal fittingSize(const QString& text, qreal width, qreal maxSize, bool bold) {
    const qreal wide = QFontMetricsF(font(maxSize, bold)).horizontalAdvance(text);
    return wide <= width ? maxSize : maxSize * width / wide;
}

void drawText(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text,
              const QFont& font, const QColor& colour, qreal embolden) {
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    qreal x = box.left();
    if (align & Qt::AlignHCenter)
        x = box.center().x() - width / 2;
    else if (align & Qt::AlignRight)
        x = box.right() - width;
    const qreal baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;

    QPainterPath path;
    path.addText(QPointF(x, baseline), font, text);
    p.save();
    p.setPen(embolden > 0 ? QPen(colour, embolden, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                          : QPen(Qt::NoPen));
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
}

namespace {

// An uncompressed 8-bit BMP whose rows run from the top (a negative height) and whose palette
// holds each colour's opacity in its fourth byte: the form the station shows from its own pages
// without decoding it (art::picture). A reader of plain BMP sees the picture opaque.
bool writeTopDownBitmap(const QImage& image, const QString& path) {
    // Only the colours the picture has: an unused entry would read as a transparent colour.
    const QList<QRgb> palette = image.colorTable();
    const qsizetype stride = (qsizetype(image.width()) + 3) / 4 * 4;
    const qsizetype rowsAt = 14 + 40 + palette.size() * 4;
    QByteArray file(rowsAt + stride * image.height(), '\0');
    auto* bytes = reinterpret_cast<uchar*>(file.data());
    const auto u16 = [&](qsizetype at, quint16 v) { qToLittleEndian(v, bytes + at); };
    const auto u32 = [&](qsizetype at, quint32 v) { qToLittleEndian(v, bytes + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    u32(2, quint32(file.size()));
    u32(10, quint32(rowsAt));
    u32(14, 40); // the information header's size
    u32(18, quint32(image.width()));
    u32(22, quint32(-qint32(image.height()))); // from the top
    u16(26, 1);                                // one plane
    u16(28, 8);                                // bits a pixel
    u32(46, quint32(palette.size()));          // colours in the palette
    for (qsizetype i = 0; i < palette.size(); ++i) {
        uchar* quad = bytes + 54 + i * 4;
        quad[0] = uchar(qBlue(palette[i]));
        quad[1] = uchar(qGreen(palette[i]));
        quad[2] = uchar(qRed(palette[i]));
        quad[3] = uchar(qAlpha(palette[i]));
    }
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), image.width(), bytes + rowsAt + y * stride);
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size() &&
           out.flush();
}

} // namespace

bool save(const QImage& image, const QString& path) {
    return image.format() == QImage::Format_Indexed8 && image.colorCount() >= 1 &&
           image.colorCount() <= 256 && writeTopDownBitmap(image, path);
}

} // namespace artgen
