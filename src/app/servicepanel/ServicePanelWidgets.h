#pragma once

#include <QLabel>
#include <QWidget>

class QTimer;

// A turning busy indicator. Idle it is hidden and still; busy it is shown and animating.
class TActivityIndicator : public QWidget {
  Q_OBJECT
public:
  explicit TActivityIndicator(QWidget *parent);

  bool Animate() const;
  void setAnimate(bool animate);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QTimer *m_timer;
  int m_step = 0;
};

// An image that reacts to a double-click.
class TDoubleClickImage : public QLabel {
  Q_OBJECT
public:
  explicit TDoubleClickImage(QWidget *parent) : QLabel(parent) {}

Q_SIGNALS:
  void doubleClicked();

protected:
  void mouseDoubleClickEvent(QMouseEvent *event) override;
};
