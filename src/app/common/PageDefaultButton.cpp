#include "app/common/PageDefaultButton.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

PageDefaultButton::PageDefaultButton(QWidget *page, QAbstractButton *button)
    : QObject(page), m_button(button) {
  page->installEventFilter(this);
}

bool PageDefaultButton::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return QObject::eventFilter(watched, event);
  const auto *key = static_cast<QKeyEvent *>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  if (!enter || modifiers != Qt::NoModifier || !m_button || !m_button->isVisible() || !m_button->isEnabled())
    return QObject::eventFilter(watched, event);
  m_button->click();
  return true;
}
