// The firms' marks on the title page and the program icon.
#include "canvas.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <numbers>

namespace artgen {

namespace {

const QColor kNavy(0x12, 0x33, 0x5e);

// A cog wheel around `centre`: `teeth` trapezoid teeth between radius `inner` and `outer`.
QPainterPath cog(QPointF centre, qreal inner, qreal outer, int teeth, qreal hole) {
    QPolygonF rim;
    const qreal step = 2 * std::numbers::pi / teeth;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * step;
        // root, flank up, tooth top, flank down: widths as fractions of one step
        const qreal at[] = {-0.5, -0.22, -0.14, 0.14, 0.22};
        const qreal radius[] = {inner, inner, outer, outer, inner};
        for (int k = 0; k < 5; ++k)
            rim << centre + radius[k] * QPointF(qCos(a + at[k] * step), qSin(a + at[k] * step));
    }
    QPainterPath path;
    path.addPolygon(rim);
    path.closeSubpath();
    path.addEllipse(centre, hole, hole);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

} // namespace

QImage altivenLogo() {
    const QSize size(407, 122);
    Canvas canvas(size, 2);
    QPainter& p = canvas.painter();

    // The mark: a rounded square holding a rising "A" made of two strokes and a bar.
    const QRectF mark(14, 16, 90, 90);
    QLinearGradient blue(mark.topLeft(), mark.bottomRight());
    blue.setColorAt(0, QColor(0x25, 0x74, 0xc4));
    blue.setColorAt(1, QColor(0x0d, 0x3b, 0x72));
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRoundedRect(mark, 20, 20);
    p.setPen(QPen(Qt::white, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{{34, 88}, {59, 33}, {84, 88}});
    p.setPen(QPen(QColor(0xff, 0xb3, 0x2e), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(43, 72), QPointF(75, 62));

    const QString word = QStringLiteral("Altiven");
    const QRectF text(122, 10, 275, 102);
    drawText(p, text, Qt::AlignLeft, word, font(fittingSize(word, text.width(), 84, true), true),
             kNavy, 3.5);
    return canvas.finish();
}

QImage consultancyLogo(QSize size) {
    const QSize design(150, 100);
    Canvas canvas(design, 4);
    QPainter& p = canvas.painter();
    p.fillRect(QRectF(0, 0, 150, 100), Qt::white);
    p.setPen(QPen(QColor(0xc8, 0xd0, 0xd8), 1));
    p.drawRect(QRectF(0.5, 0.5, 149, 99));

    // The mark: two overlapping discs, teal and slate, meeting in a lighter lens.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x9a, 0x9a));
    p.drawEllipse(QPointF(63, 38), 22, 22);
    p.setBrush(rgba(0x34495e, 215));
    p.drawEllipse(QPointF(87, 38), 22, 22);

    const QString word = QStringLiteral("Consultores");
    drawText(p, QRectF(0, 64, 150, 30), Qt::AlignHCenter, word,
             font(fittingSize(word, 128, 21, true), true), QColor(0x34, 0x49, 0x5e), 0.9);
    return canvas.finish(size);
}

QImage vexaEmblem(QSize size) {
    const QSize design(80, 100);
    Canvas canvas(design, 4);
    QPainter& p = canvas.painter();

    const QPointF centre(40, 37);
    QRadialGradient steel(centre - QPointF(10, 12), 44);
    steel.setColorAt(0, QColor(0x8f, 0xad, 0xc9));
    steel.setColorAt(1, QColor(0x24, 0x44, 0x66));
    p.setPen(QPen(QColor(0x17, 0x2e, 0x48), 1));
    p.setBrush(steel);
    p.drawPath(cog(centre, 27, 35, 10, 11));
    p.setPen(QPen(rgba(0xffffff, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 19, 19);

    const QString word = QStringLiteral("VEXA");
    drawText(p, QRectF(0, 74, 80, 26), Qt::AlignHCenter, word,
             font(fittingSize(word, 72, 26, true), true), kNavy, 1.6);
    return canvas.finish(size);
}

QImage programIcon() {
    const QSize size(48, 48);
    Canvas canvas(size, 8);
    QPainter& p = canvas.painter();

    // Bar chart on the right, rising, over a base line.
    const QColor bars[] = {QColor(0xf2, 0x9b, 0x1d), QColor(0x3f, 0xa3, 0x3c),
                           QColor(0x26, 0x74, 0xc4)};
    const qreal heights[] = {13, 21, 30};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(bars[i]);
        p.drawRoundedRect(QRectF(24 + i * 7.5, 43 - heights[i], 6, heights[i]), 1.2, 1.2);
    }
    p.setPen(QPen(QColor(0x44, 0x4c, 0x55), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 44), QPointF(46, 44));

    // A person on the left: head and shoulders.
    QLinearGradient blue(0, 14, 0, 46);
    blue.setColorAt(0, QColor(0x3d, 0x7f, 0xc8));
    blue.setColorAt(1, QColor(0x1b, 0x4a, 0x86));
    p.setPen(QPen(QColor(0x12, 0x33, 0x5e), 0.8));
    p.setBrush(blue);
    p.drawEllipse(QPointF(11.5, 15), 6.5, 6.5);
    QPainterPath body;
    body.moveTo(1.5, 45);
    body.cubicTo(1.5, 29, 6, 24, 11.5, 24);
    body.cubicTo(17, 24, 21.5, 29, 21.5, 45);
    body.closeSubpath();
    p.drawPath(body);
    return canvas.finish();
}

} // namespace artgen
