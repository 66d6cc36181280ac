#include "canvas.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainterPath>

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

bool save(const QImage& image, const QString& path) {
    QImageWriter writer(path);
    if (image.format() == QImage::Format_Indexed8)
        return writer.write(image); // its palette as it is
    return writer.write(image.convertToFormat(QImage::Format_ARGB32));
}

} // namespace artgen
