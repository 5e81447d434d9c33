#include "app/servicepanel/ServicePanelWorker.h"

#include "settings/AppIdentity.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

#include <exception>

using namespace Qt::StringLiterals;

TThreadGestioServei::TThreadGestioServei(const QString &t_accio, QWidget *t_ain, QPushButton *t_btn,
                                         std::shared_ptr<TServiceControl> control, QObject *endContext,
                                         std::function<void()> onEnd)
    : accio(t_accio), ain(t_ain), btn(t_btn), m_control(std::move(control)),
      m_serviceName(AppIdentity().AppServiceName), m_displayName(AppIdentity().AppServiceDisplayName),
      m_programPath(ServiceProgramPath()) {
  connect(this, &QThread::finished, endContext, std::move(onEnd));
  // Released once it has ended, back on the thread that made it.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
  start();
}

QString TThreadGestioServei::ServiceProgramPath() {
  // The program's own folder, not the working directory, which depends on how it was started.
  return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u"/BS2_"_s +
                                  AppIdentity().AppShortName + u".exe"_s);
}

void TThreadGestioServei::run() {
  try {
    if (accio == u"start"_s) {
      m_control->Start(m_serviceName);
    } else if (accio == u"stop"_s) {
      m_control->Stop(m_serviceName);
    } else if (accio == u"create"_s) {
      m_control->Create(m_serviceName, m_displayName, m_programPath);
    }
  } catch (const std::exception &e) {
    // Not shown: the refresh that follows shows the service's state. The log keeps why.
    qWarning().noquote() << u"Service panel: "_s + accio + u' ' + m_serviceName + u" failed: "_s +
                                QString::fromUtf8(e.what());
  }
}
