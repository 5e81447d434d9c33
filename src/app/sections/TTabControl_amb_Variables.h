#pragma once

#include <QString>
#include <QTabWidget>

#include <functional>

// A notification that receives its sender.
using TEventExecute = std::function<void(QObject *Sender)>;

// A tab control with three strings for its host (an API-key section keeps its URL and header names
// here) and a click notification, which runs only while hit testing is on.
class TTabControl_amb_Variables : public QTabWidget {
  Q_OBJECT
public:
  using QTabWidget::QTabWidget;

  QString str_1;
  QString str_2;
  QString str_3;
  TEventExecute OnClick;
  bool HitTest = true;

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
};
