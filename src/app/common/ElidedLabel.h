#pragma once

#include <QLabel>

// A one-line label that never makes its window wider: a text longer than the room it has is drawn
// cut with "…", and its tooltip then holds the whole text (unless the label has a tooltip of its
// own). text() is always the whole text.
class ElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

  // The text as drawn now (cut or whole).
  QString shownText() const;
  bool isElided() const { return shownText() != text(); }
  // What a hover shows: the label's own tooltip, else the whole text when it is cut.
  QString effectiveToolTip() const;

  // Of fixed height, its width left to the layout (as made here), what it asks for does not depend
  // on its text: a new text then lays out nothing. Otherwise as QLabel's (the height of its text).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  bool hintsWithoutText() const;
};
