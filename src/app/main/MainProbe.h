#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <list>

class FullScreenMode;
class LinkController;
class ProgramSettings;
class TFMain;

// What the tests (and the soak's probe) read of a TFMain that the window keeps to itself: its
// counters and flags, its link recovery and full-screen mode, and each frame the viewer shows. Made
// over the real window, beside it (never its child); the program itself never makes one. The window
// must outlive the calls.
class MainProbe : public QObject {
  Q_OBJECT
public:
  explicit MainProbe(TFMain &window);
  ~MainProbe() override;

  // The start-up sequence has ended: the viewer opened (or failed to), or the configuration page stays.
  bool isStarted() const;
  bool viewerOpening() const;
  bool devicesLoading() const;
  // Channel messages whose handling has ended, since the start.
  int messagesHandled() const;
  // The viewer's link recovery; null when "viewer-auto-reconnect" is 0.
  LinkController *linkController() const;
  FullScreenMode *fullScreenMode() const;
  ProgramSettings &settings() const;
  void setViewerFullScreen(bool on);

Q_SIGNALS:
  // A frame is on the viewer's page (a punch, an alarm, a punch shown again, the reset).
  void frameShown();

private:
  TFMain &m_window;
  QPointer<TFMain> m_alive; // the window may go first
  std::list<std::function<void()>>::iterator m_watcher;
};
