#include "app/common/Silhouette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

void drawSilhouette(QPainter &painter, const QRectF &area, const QColor &colour) {
  const qreal side = std::min(area.width(), area.height()) * 3 / 4;
  if (side < 8)
    return;
  QRectF box(0, 0, side, side);
  box.moveCenter(area.center());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  const qreal head = side * 0.36;
  painter.drawEllipse(QRectF(box.center().x() - head / 2, box.top() + side * 0.08, head, head));
  QPainterPath shoulders;
  const QRectF body(box.left() + side * 0.14, box.top() + side * 0.5, side * 0.72, side * 0.7);
  shoulders.moveTo(body.left(), box.bottom());
  shoulders.arcTo(body, 180, -180);
  shoulders.lineTo(body.right(), box.bottom());
  shoulders.closeSubpath();
  painter.setClipRect(box);
  painter.drawPath(shoulders);
  painter.restore();
}
