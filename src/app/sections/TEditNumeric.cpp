#include "app/sections/TEditNumeric.h"

#include <QKeyEvent>

void TEditNumeric::keyPressEvent(QKeyEvent *event) {
  const QString typed = event->text();
  // Control characters (backspace, Ctrl+ shortcuts) are not typed characters.
  const bool typesCharacter = !typed.isEmpty() && typed.front().isPrint();
  const bool digit = typed.size() == 1 && typed.front() >= u'0' && typed.front() <= u'9';
  if (typesCharacter && !digit && !(event->modifiers() & Qt::ControlModifier)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}
