#include "app/sections/AppConfigBuilderSection.h"

#include "app/common/SectionLine.h"
#include "settings/AppIdentity.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace settings_section {

namespace {

constexpr QRgb kTitleGreen = 0xFF008000;

QVBoxLayout *layoutOf(QFrame *item) { return qobject_cast<QVBoxLayout *>(item->layout()); }

} // namespace

QString asciiUpper(const QString &text) {
  QString upper = text;
  for (QChar &c : upper)
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - u'a' + u'A');
  return upper;
}

QFrame *create(QWidget *listBox, const QString &nom, const QString &descripcio, int h) {
  auto *item = new QFrame(listBox);
  item->setObjectName(u"LBI_"_s + nom);
  item->setFixedHeight(h);
  auto *layout = new QVBoxLayout(item);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto *title = new QLabel(asciiUpper(descripcio), item);
  title->setObjectName(u"L_header_"_s + nom);
  title->setFixedHeight(25);
  title->setContentsMargins(16, 0, 0, 0);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  QPalette palette = title->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kTitleGreen));
  title->setPalette(palette);
  layout->addWidget(title);
  layout->addStretch(1);

  QFrame *line = sectionLine(u"Line_"_s + nom, item);
  line->setFixedHeight(1);
  layout->addWidget(line);
  return item;
}

void fill(QFrame *item, QWidget *control) {
  QVBoxLayout *layout = layoutOf(item);
  delete layout->takeAt(1); // the free space
  layout->insertWidget(1, control, 1);
}

void addAtBottom(QFrame *item, QWidget *control) {
  QVBoxLayout *layout = layoutOf(item);
  layout->insertWidget(layout->count() - 1, control);
}

QString folder() { return AppIdentity().AppSettingsFolder; }

} // namespace settings_section
