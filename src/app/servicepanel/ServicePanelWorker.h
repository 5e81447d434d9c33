#pragma once

#include "app/servicepanel/ServicePanelControl.h"

#include <QThread>

#include <functional>
#include <memory>

class QPushButton;
class QWidget;

// One service operation off the main thread: "start", "stop" or "create" (any other action does
// nothing). Its failures are dropped; the panel's refresh at its end shows what became of the
// service. It touches no control: the indicator and button are only kept, like its spare text.
class TThreadGestioServei : public QThread {
  Q_OBJECT
public:
  // The identity values and the program's folder are read here, on the creating thread. The end
  // notification is connected before the thread starts, so it cannot be missed.
  TThreadGestioServei(const QString &t_accio, QWidget *t_ain, QPushButton *t_btn,
                      std::shared_ptr<TServiceControl> control, QObject *endContext,
                      std::function<void()> onEnd);

  QString accio;
  QWidget *ain;
  QPushButton *btn;
  QString TagString;

  // The program that "create" registers: BS2_<short name>.exe in the program's own folder.
  static QString ServiceProgramPath();

protected:
  void run() override;

private:
  std::shared_ptr<TServiceControl> m_control;
  QString m_serviceName;
  QString m_displayName;
  QString m_programPath;
};
