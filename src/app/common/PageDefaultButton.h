#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

// A page's default button, as a dialog has one: Enter or Return that no control on the page takes
// for itself (an edit, a radio button, a check box let it through) clicks the button while it is
// visible and enabled. A focused push button takes Enter for itself when it is auto-default.
class PageDefaultButton : public QObject {
  Q_OBJECT
public:
  // Owned by page.
  PageDefaultButton(QWidget *page, QAbstractButton *button);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPointer<QAbstractButton> m_button;
};
