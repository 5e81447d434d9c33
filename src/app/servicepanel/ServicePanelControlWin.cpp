#include "Generics/ServiceManager.h"
#include "app/servicepanel/ServicePanelControl.h"
#include "core/Exception.h"

#include <QCoreApplication>
#include <QDebug>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The program as the service library's wait for "sc.exe" needs it. Created on the main thread,
// which is where the library then processes messages. The closing flag is shared with the
// connection, which this object owns: it is cut when the object goes, whichever thread ends it.
class TQtServiceApplication final : public TServiceApplication {
public:
  TQtServiceApplication() {
    if (QCoreApplication *app = QCoreApplication::instance()) {
      m_quitConnection = QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                                          [quitting = m_quitting] { quitting->store(true); });
    }
  }
  ~TQtServiceApplication() override { QObject::disconnect(m_quitConnection); }

  void ProcessMessages() override { QCoreApplication::processEvents(); }
  bool Terminated() const override { return m_quitting->load() || QCoreApplication::closingDown(); }
  void Log(const std::wstring &line) override {
    qWarning().noquote() << u"Service panel: "_s + QString::fromStdWString(line);
  }

private:
  std::shared_ptr<std::atomic<bool>> m_quitting = std::make_shared<std::atomic<bool>>(false);
  QMetaObject::Connection m_quitConnection;
};

std::wstring wide(const QString &text) { return text.toStdWString(); }

// Runs `action` on a new active manager and passes its failure on as the generic error.
template <typename Action> auto withManager(Action action) {
  try {
    TServiceManager manager;
    manager.SetActive(true);
    return action(manager);
  } catch (const TServiceError &error) {
    throw Exception(QString::fromStdWString(error.message()));
  }
}

class TWinServiceControl final : public TServiceControl {
public:
  TServiceState State(const QString &serviceName) override {
    return withManager([&](TServiceManager &m) { return m.GetServiceByName(wide(serviceName)).State(); });
  }
  void Start(const QString &serviceName) override {
    withManager([&](TServiceManager &m) { m.GetServiceByName(wide(serviceName)).ServiceStart(true); });
  }
  void Stop(const QString &serviceName) override {
    withManager([&](TServiceManager &m) { m.GetServiceByName(wide(serviceName)).ServiceStop(true); });
  }
  void Create(const QString &serviceName, const QString &displayName, const QString &programPath) override {
    withManager([&](TServiceManager &m) {
      m.CreateService(m_application, wide(serviceName), wide(displayName), wide(programPath));
    });
  }

private:
  TQtServiceApplication m_application;
};

} // namespace

std::shared_ptr<TServiceControl> SystemServiceControl() { return std::make_shared<TWinServiceControl>(); }
