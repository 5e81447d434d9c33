// MainProbe: the tests' view of TFMain's own state.
#include "app/main/MainProbe.h"

#include "app/main/Main.h"

MainProbe::MainProbe(TFMain &window)
    : m_window(window), m_alive(&window),
      m_watcher(
          window.m_frameWatchers.insert(window.m_frameWatchers.end(), [this] { Q_EMIT frameShown(); })) {}

MainProbe::~MainProbe() {
  if (m_alive)
    m_window.m_frameWatchers.erase(m_watcher);
}

bool MainProbe::isStarted() const { return m_window.m_started; }

bool MainProbe::viewerOpening() const { return m_window.m_viewerOpening; }

bool MainProbe::devicesLoading() const { return m_window.m_devicesLoading; }

int MainProbe::messagesHandled() const { return m_window.m_messagesHandled; }

LinkController *MainProbe::linkController() const { return m_window.m_linkController; }

FullScreenMode *MainProbe::fullScreenMode() const { return m_window.m_fullScreen; }

ProgramSettings &MainProbe::settings() const { return m_window.settings(); }

void MainProbe::setViewerFullScreen(bool on) { m_window.setViewerFullScreen(on); }
