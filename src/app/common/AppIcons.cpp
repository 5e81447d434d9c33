#include "app/common/AppIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

const QColor kInk(0x2f, 0x4f, 0x7f);

// Every icon is drawn on a 24 x 24 grid and scaled to the asked size.
void drawGear(QPainter &p) {
  QPainterPath teeth;
  for (int i = 0; i < 8; ++i) {
    const double a = i * std::numbers::pi / 4;
    QPainterPath tooth;
    tooth.addRect(QRectF(-2, -11, 4, 5));
    QTransform t;
    t.translate(12, 12);
    t.rotateRadians(a);
    teeth.addPath(t.map(tooth));
  }
  p.fillPath(teeth, kInk);
  p.setBrush(kInk);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
}

void drawDevices(QPainter &p) {
  p.setPen(QPen(kInk, 2));
  p.setBrush(Qt::NoBrush);
  for (int row = 0; row < 3; ++row) {
    p.drawRect(QRectF(2, 3 + row * 7, 5, 5));
    p.fillRect(QRectF(9, 4.5 + row * 7, 13, 2), kInk);
  }
}

void drawViewer(QPainter &p) {
  p.setPen(QPen(kInk, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1.5, 2.5, 21, 19), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(12, 9.5), 3.5, 3.5);
  QPainterPath body;
  body.moveTo(5, 19);
  body.cubicTo(6, 15, 9, 14, 12, 14);
  body.cubicTo(15, 14, 18, 15, 19, 19);
  body.closeSubpath();
  p.drawPath(body);
}

void drawRefresh(QPainter &p) {
  p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(4.5, 4.5, 15, 15), 45 * 16, 300 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF({QPointF(21, 2.5), QPointF(21, 9.5), QPointF(14, 9.5)}));
}

void drawHelp(QPainter &p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
  // The question mark is drawn, not set in a font: a bold face loaded for one glyph cost the
  // start-up a font look-up.
  QPainterPath hook;
  hook.moveTo(8.8, 9.2);
  hook.arcTo(QRectF(8.8, 5.6, 6.4, 6.4), 180, -250); // from the left, over the top, down the right
  hook.quadTo(12, 12.4, 12, 14.4);
  p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(hook);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(12, 18.4), 1.85, 1.85);
}

void drawHide(QPainter &p) {
  const QColor darkBlue(0, 0, 0x8b);
  p.setPen(QPen(darkBlue, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(2, 2, 20, 20), 3, 3);
  p.fillRect(QRectF(6, 15, 12, 2.5), darkBlue);
}

void drawEye(QPainter &p) {
  const QColor grey(0x44, 0x44, 0x44);
  QPainterPath lid;
  lid.moveTo(1, 12);
  lid.quadTo(12, 0, 23, 12);
  lid.quadTo(12, 24, 1, 12);
  p.setPen(QPen(grey, 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(lid);
  p.setPen(Qt::NoPen);
  p.setBrush(grey);
  p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
}

void drawTest(QPainter &p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF({QPointF(9, 2), QPointF(15, 2), QPointF(15, 4), QPointF(14, 4), QPointF(14, 10),
                           QPointF(20, 21), QPointF(4, 21), QPointF(10, 10), QPointF(10, 4), QPointF(9, 4)}));
}

void drawChange(QPainter &p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(17, 7), QPointF(17, 3), QPointF(22, 8), QPointF(17, 13),
                           QPointF(17, 9), QPointF(3, 9)}));
  p.drawPolygon(QPolygonF({QPointF(21, 17), QPointF(7, 17), QPointF(7, 21), QPointF(2, 16), QPointF(7, 11),
                           QPointF(7, 15), QPointF(21, 15)}));
}

} // namespace

QPixmap appIcon(TAppIcon kind, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 24.0, size / 24.0);
  switch (kind) {
  case TAppIcon::Gear:
    drawGear(painter);
    break;
  case TAppIcon::Devices:
    drawDevices(painter);
    break;
  case TAppIcon::Viewer:
    drawViewer(painter);
    break;
  case TAppIcon::Refresh:
    drawRefresh(painter);
    break;
  case TAppIcon::Help:
    drawHelp(painter);
    break;
  case TAppIcon::Hide:
    drawHide(painter);
    break;
  case TAppIcon::Eye:
    drawEye(painter);
    break;
  case TAppIcon::Test:
    drawTest(painter);
    break;
  case TAppIcon::Change:
    drawChange(painter);
    break;
  }
  return pixmap;
}
