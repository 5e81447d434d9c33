#pragma once

#include "app/servicepanel/ServicePanelControl.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLineEdit;
class QPushButton;
class TActivityIndicator;
class TDoubleClickImage;
class TThreadGestioServei;

// The companion-service panel: fills the configuration frame's P_service with the service's
// image, its state sentence and word, and one button that creates, starts or stops the service
// in a worker thread. While the service runs, the frame's settings items are disabled.
class TServicePanel : public QObject {
  Q_OBJECT
public:
  using TSettingsItems = std::function<std::vector<QWidget *>()>;

  TServicePanel(QFrame *P_service, std::shared_ptr<TServiceControl> control, TSettingsItems lbiSettings);
  // Waits for a worker that is still running: its service operation is bounded by its own waits.
  ~TServicePanel() override;

  // The button's click (Sender = the button) and, with no sender, the panel's refresh.
  void Btn_ServiceClick(QObject *Sender);
  // What a double-click on the service image runs (the update check).
  void setUpgradeCheck(std::function<void()> tryUpgradeVersion);

  // The state word and the sentence that follows the program's short name.
  static QString StateWord(TServiceState state);
  static QString StateSentence(TServiceState state);

  TDoubleClickImage *img_service;
  QLineEdit *E_Service;
  QLineEdit *E_Service_Status;
  QPushButton *Btn_Service;
  TActivityIndicator *AIndicator_ActualitzarServei;

private:
  friend class ServicePanelProbe; // the tests' view of what the panel keeps to itself

  // Workers that have not been released yet.
  std::size_t WorkerCount() const;
  void startWorker(const QString &accio);
  void setItemsEnabled(bool enabled);

  std::shared_ptr<TServiceControl> m_control;
  TSettingsItems m_lbiSettings;
  std::function<void()> m_tryUpgradeVersion;
  std::vector<QPointer<TThreadGestioServei>> m_workers;
};
