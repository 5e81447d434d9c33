#include "app/common/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

using namespace Qt::StringLiterals;

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
  setWordWrap(false);
  setTextFormat(Qt::PlainText);
  // As wide as it is given, down to a few characters: the window, not the text, chooses its width.
  setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QString ElidedLabel::shownText() const {
  const QRect room = contentsRect();
  if (room.width() <= 0)
    return text();
  return fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
}

QString ElidedLabel::effectiveToolTip() const {
  if (!toolTip().isEmpty())
    return toolTip();
  return isElided() ? text() : QString();
}

bool ElidedLabel::hintsWithoutText() const {
  return minimumHeight() == maximumHeight() && sizePolicy().horizontalPolicy() == QSizePolicy::Ignored;
}

QSize ElidedLabel::sizeHint() const {
  // A layout ignores the width (the policy) and bounds the height: measuring the text would be lost.
  return hintsWithoutText() ? minimumSizeHint() : QLabel::sizeHint();
}

QSize ElidedLabel::minimumSizeHint() const {
  const int width =
      fontMetrics().horizontalAdvance(u"M\u2026"_s) + contentsMargins().left() + contentsMargins().right();
  return {width, hintsWithoutText() ? maximumHeight() : QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::event(QEvent *event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const QString tip = effectiveToolTip();
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
    return true;
  }
  return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *event) {
  const QString shown = shownText();
  if (shown == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                        palette(), isEnabled(), shown, foregroundRole());
}
