#pragma once
// Drawing helpers shared by the pictures: a supersampled surface, the fonts and saving.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

namespace artgen {

// A transparent surface `scale` times the size of the picture. The painter works in the
// picture's own pixels; finish() scales the drawing down smoothly, which gives clean edges at
// small sizes.
class Canvas {
public:
    Canvas(QSize size, int scale);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QPainter& painter() { return painter_; }
    // Ends the drawing and returns it at `size` (the picture's size unless given).
    QImage finish(QSize size = {});

private:
    QSize size_;
    QImage image_;
    QPainter painter_;
};

// Registers Tahoma from the wine fonts when present; the pictures then use it, else DejaVu Sans.
void loadFonts();
QFont font(qreal pixelSize, bool bold);

// Widest pixel size, at most `maxSize`, at which `text` fits in `width`.
qreal fittingSize(const QString& text, qreal width, qreal maxSize, bool bold);

// Draws `text` in `box` as an outline filled and stroked with `colour`; a stroke `embolden`
// pixels wide gives weight to lettering that the bold font draws too thin at logo sizes.
void drawText(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text,
              const QFont& font, const QColor& colour, qreal embolden = 0);

// Writes a picture of a palette (256 colours at most) as an uncompressed 8-bit BMP stored
// top-down, each colour's opacity in the fourth byte of its palette entry; false for any other
// picture or when the file cannot be written.
bool save(const QImage& image, const QString& path);

inline QColor rgba(QRgb rgb, int alpha = 255) {
    QColor c(rgb);
    c.setAlpha(alpha);
    return c;
}

} // namespace artgen
