#include "app/common/SectionLine.h"

#include <QFrame>
#include <QPalette>

QFrame *sectionLine(const QString &name, QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setObjectName(name);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor(0, 0, 139, 102));
  line->setPalette(palette);
  line->setAutoFillBackground(true);
  return line;
}
