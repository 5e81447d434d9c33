#pragma once

#include <QLineEdit>

// An edit that takes only the digits 0 to 9 from the keyboard: any other typed character is dropped
// before the edit sees it; backspace and keys that type nothing (arrows, shortcuts) pass unchanged.
class TEditNumeric : public QLineEdit {
  Q_OBJECT
public:
  using QLineEdit::QLineEdit;

protected:
  void keyPressEvent(QKeyEvent *event) override;
};
