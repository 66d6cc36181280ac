// The five faces above the answer columns, from unhappy (1) to delighted (5). Drawn in the
// 48-pixel grid of the final picture on an eight-times canvas; strokes are thick enough to
// read at 48 pixels.
#include "canvas.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace artgen {

namespace {

const QSize kSize(48, 48);
const QPointF kCentre(24, 24);
const QColor kInk(0x5a, 0x30, 0x08);

QPen ink(qreal width) {
    return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The glossy yellow disc every face shares.
void paintHead(QPainter& p) {
    const qreal r = 22.6;
    QRadialGradient body(QPointF(19, 16), 31, QPointF(17, 12));
    body.setColorAt(0.0, QColor(0xff, 0xf8, 0xb0));
    body.setColorAt(0.45, QColor(0xff, 0xda, 0x3a));
    body.setColorAt(0.85, QColor(0xf8, 0xb4, 0x00));
    body.setColorAt(1.0, QColor(0xe2, 0x8c, 0x00));
    p.setPen(QPen(QColor(0xb5, 0x72, 0x00), 1.0));
    p.setBrush(body);
    p.drawEllipse(kCentre, r, r);

    QLinearGradient gloss(0, 3, 0, 19);
    gloss.setColorAt(0, rgba(0xffffff, 210));
    gloss.setColorAt(1, rgba(0xffffff, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(11, 3.2, 26, 15));
}

// Arc of the ellipse in `box`, angles in degrees counter-clockwise from three o'clock.
void arc(QPainter& p, const QRectF& box, qreal start, qreal span) {
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, qRound(start * 16), qRound(span * 16));
}

// Both eyes as closed arcs; `up` bends them like a smile's lids (happy), else like sleep.
void closedEyes(QPainter& p, qreal y, bool up) {
    p.setPen(ink(2.4));
    for (qreal x : {16.5, 31.5})
        arc(p, QRectF(x - 4.5, y - 3, 9, 6), up ? 10 : 190, 160);
}

void frowning(QPainter& p) {
    p.setPen(ink(2.8));
    p.drawLine(QPointF(11.5, 15), QPointF(20.5, 15)); // one flat brow line per eye
    p.drawLine(QPointF(27.5, 15), QPointF(36.5, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (qreal x : {16, 32}) { // heavy lids: only the lower half of each eye shows
        QPainterPath eye;
        eye.moveTo(x - 4, 19);
        eye.arcTo(QRectF(x - 4, 15.5, 8, 8.5), 180, 180);
        eye.closeSubpath();
        p.drawPath(eye);
    }
    p.setPen(ink(2.6));
    arc(p, QRectF(15, 31, 18, 11), 25, 130);
}

void squinting(QPainter& p) {
    p.setPen(ink(2.6));
    p.drawLine(QPointF(11.5, 11.5), QPointF(20, 14.5)); // brows drawn together
    p.drawLine(QPointF(36.5, 11.5), QPointF(28, 14.5));
    p.drawPolyline(QPolygonF{{13, 17.5}, {19.5, 20.5}, {13, 23.5}}); // eyes squeezed shut
    p.drawPolyline(QPolygonF{{35, 17.5}, {28.5, 20.5}, {35, 23.5}});
    p.setPen(ink(2.8));
    p.drawLine(QPointF(16.5, 33.5), QPointF(31.5, 33.5));
}

void calm(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(0xff6f7f, 140));
    for (qreal x : {11.5, 36.5})
        p.drawEllipse(QPointF(x, 27), 4, 2.8);
    closedEyes(p, 19, false);
    p.setPen(ink(2.4));
    arc(p, QRectF(15.5, 23, 17, 11), 215, 110);
}

void laughing(QPainter& p) {
    p.setPen(ink(1.9));
    for (qreal x : {16.5, 31.5}) // brows raised high
        arc(p, QRectF(x - 5, 9.5, 10, 6), 20, 140);
    closedEyes(p, 20, true);

    QPainterPath mouth;
    mouth.moveTo(15, 28);
    mouth.arcTo(QRectF(15, 20, 18, 19), 180, 180);
    mouth.closeSubpath();
    p.setPen(ink(1.4));
    p.setBrush(QColor(0x6e, 0x22, 0x0c));
    p.drawPath(mouth);
    p.setClipPath(mouth);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0x5a, 0x5a));
    p.drawEllipse(QRectF(18.5, 32.5, 11, 8)); // tongue
    p.setClipping(false);
}

void delighted(QPainter& p) {
    p.setPen(ink(2.8));
    for (qreal x : {16, 32}) // eyes shut tight
        p.drawPolyline(QPolygonF{{x - 4.5, 20}, {x, 16}, {x + 4.5, 20}});

    QPainterPath mouth;
    mouth.moveTo(10.5, 26);
    mouth.arcTo(QRectF(10.5, 15, 27, 24), 180, 180);
    mouth.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6e, 0x22, 0x0c));
    p.drawPath(mouth);
    p.setClipPath(mouth);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 25, 32, 5.2)); // upper row of teeth
    p.setPen(QPen(QColor(0xb0, 0x9a, 0x80), 0.7));
    for (qreal x = 15; x < 34; x += 4.5)
        p.drawLine(QPointF(x, 26), QPointF(x, 30.2));
    p.setClipping(false);
    p.setPen(ink(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
}

} // namespace

QImage face(int number) {
    Canvas canvas(kSize, 8);
    QPainter& p = canvas.painter();
    paintHead(p);
    switch (number) {
    case 1:
        frowning(p);
        break;
    case 2:
        squinting(p);
        break;
    case 3:
        calm(p);
        break;
    case 4:
        laughing(p);
        break;
    default:
        delighted(p);
        break;
    }
    return canvas.finish();
}

} // namespace artgen
