#pragma once

#include "app/viewercore/Alarm.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

// The alarm on the viewer: a red frame over the page (above the recent strip) with the event type's
// name, the person when the event names one, the device and the time. It stays until the operator
// clicks it or presses Enter, or a newer alarm replaces it (AlarmHold decides).
class AlarmFrame : public QWidget {
  Q_OBJECT
public:
  // page: the viewer page it covers; below: a widget along the page's bottom it leaves free.
  AlarmFrame(QWidget *page, QWidget *below);

  // True when the alarm is on screen now (an older one than the alarm held is not).
  bool offer(const Alarm &alarm, const QImage &photo);
  void acknowledge();
  const AlarmHold &hold() const { return m_hold; }
  void setScale(double scale);

Q_SIGNALS:
  void raisedAlarm(); // a new alarm went on screen

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void place();

  AlarmHold m_hold;
  QImage m_photo;
  QPointer<QWidget> m_below;
  double m_scale = 1;
};
