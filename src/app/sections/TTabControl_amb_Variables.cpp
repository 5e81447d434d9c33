#include "app/sections/TTabControl_amb_Variables.h"

#include <QMouseEvent>

void TTabControl_amb_Variables::mouseReleaseEvent(QMouseEvent *event) {
  QTabWidget::mouseReleaseEvent(event);
  if (HitTest && OnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    OnClick(this);
}
