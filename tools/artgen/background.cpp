// The background of every page and its end variant without the button.
#include "canvas.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace artgen {

namespace {

// The coordinates in this file are in this 800 by 600 space.
const QSize kSize(800, 600);

void paintGradient(QPainter& p) {
    // The axis is tilted, so the colour bands are too. The bottom right corner projects to about
    // 1.33 of its length and keeps the last green.
    QLinearGradient g(0, 0, 260, 600);
    g.setColorAt(0.0, QColor(0xdc, 0xf1, 0xc2));
    g.setColorAt(0.45, QColor(0xa4, 0xd6, 0x7e));
    g.setColorAt(1.0, QColor(0x4f, 0x9c, 0x45));
    p.fillRect(QRect(QPoint(0, 0), kSize), g);
}

// Wedges of light fanning out from beyond the top left corner. They are drawn small and
// enlarged, which softens their edges.
QImage rays() {
    // The layer is 100 by 75 pixels. The painter is scaled by the same 1/8, so the shapes below
    // keep full-size coordinates.
    const int shrink = 8;
    QImage layer(kSize / shrink, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(1.0 / shrink, 1.0 / shrink);

    const QPointF origin(-160, -220);
    const qreal reach = 1500;
    struct Ray {
        qreal angle; // degrees below the horizontal
        qreal width;
        int alpha;
    };
    const Ray list[] = {{24, 4.5, 70}, {33, 3.0, 55}, {41, 6.0, 75},
                        {51, 3.5, 50}, {60, 5.0, 65}, {70, 3.0, 45}};
    for (const Ray& ray : list) {
        QPainterPath wedge(origin);
        // The two edges lie half the width either side of the angle: 24 with width 4.5 gives 21.75
        // and 26.25 degrees. With y growing downwards, positive angles point down into the page.
        for (qreal a : {ray.angle - ray.width / 2, ray.angle + ray.width / 2})
            wedge.lineTo(origin +
                         reach * QPointF(qCos(qDegreesToRadians(a)), qSin(qDegreesToRadians(a))));
        wedge.closeSubpath();
        QRadialGradient fade(origin, reach);
        // Full strength ends 225 from the origin, short of the page's corner at about 272, so each
        // ray is already fading where it enters. It is gone at 1425.
        fade.setColorAt(0.15, rgba(0xffffff, ray.alpha));
        fade.setColorAt(0.95, rgba(0xffffff, 0));
        p.fillPath(wedge, fade);
    }
    // The painter must let go of the layer before it is read for scaling.
    p.end();
    return layer.scaled(kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void paintGlow(QPainter& p) {
    QRadialGradient glow(QPointF(90, 40), 420);
    glow.setColorAt(0, rgba(0xffffff, 110));
    // Past the radius the last stop carries on, and its zero alpha leaves the rest of the page
    // unchanged.
    glow.setColorAt(1, rgba(0xffffff, 0));
    p.fillRect(QRect(QPoint(0, 0), kSize), glow);
}

// A light-green rounded button with "Continuar" and an arrow in a disc. It keeps inside the
// window's click area (x 623 to 792, y 560 to 592), shadow included.
void paintContinueButton(QPainter& p) {
    // The body spans x 625.5 to 789.5 and y 563 to 589.5; the shadow's offset takes it to 790 and
    // 591, still inside the click area.
    const QRectF body(625.5, 563, 164, 26.5);
    const qreal radius = body.height() / 2;

    p.setPen(Qt::NoPen);
    p.setBrush(rgba(0x1d4a16, 70));
    p.drawRoundedRect(body.translated(0.5, 1.5), radius, radius);

    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, QColor(0xed, 0xfb, 0xdf));
    fill.setColorAt(1, QColor(0xa9, 0xdd, 0x84));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x3f, 0x86, 0x33), 1.2));
    p.drawRoundedRect(body, radius, radius);

    QLinearGradient shine(body.topLeft(), body.center());
    shine.setColorAt(0, rgba(0xffffff, 150));
    shine.setColorAt(1, rgba(0xffffff, 0));
    // The outline pen is dropped again, or the highlight and the disc would get a border.
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    const QRectF upper(body.left() + 4, body.top() + 1.5, body.width() - 8, body.height() / 2);
    p.drawRoundedRect(upper, upper.height() / 2, upper.height() / 2);

    // The disc shares its centre with the button's rounded right end, at (776.25, 576.25), and its
    // radius of 9.75 leaves a rim of 3.5.
    const QPointF disc(body.right() - radius, body.center().y());
    const qreal discRadius = radius - 3.5;
    QRadialGradient discFill(disc - QPointF(2, 3), discRadius * 1.6);
    discFill.setColorAt(0, QColor(0x6c, 0xb8, 0x4f));
    discFill.setColorAt(1, QColor(0x2f, 0x75, 0x27));
    p.setBrush(discFill);
    p.drawEllipse(disc, discRadius, discRadius);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(disc + QPointF(-5, 0), disc + QPointF(4.5, 0));
    p.drawPolyline(
        QPolygonF{disc + QPointF(0.5, -4.5), disc + QPointF(5, 0), disc + QPointF(0.5, 4.5)});

    // The width is 133, so the label's box runs from 633.5 to 766.5 and stops at the disc's left
    // edge.
    const QRectF label(body.left() + 8, body.top(), disc.x() - discRadius - body.left() - 8,
                       body.height());
    drawText(p, label, Qt::AlignCenter, QStringLiteral("Continuar"), font(16, true),
             QColor(0x1f, 0x4d, 0x18), 0.6);
}

} // namespace

QImage background(bool withButton) {
    Canvas canvas(kSize, 2);
    QPainter& p = canvas.painter();
    // Each layer is blended over the one before, so the opaque gradient comes first and the button
    // last. Nothing else depends on withButton, so both variants are painted alike outside the
    // button.
    paintGradient(p);
    p.drawImage(QRect(QPoint(0, 0), kSize), rays());
    paintGlow(p);
    if (withButton)
        paintContinueButton(p);
    return canvas.finish();
}

} // namespace artgen
