// TFMain, viewer section: the event channel's (re)opening and rendering what the server worker
// sends for each punch, the reset, the recent strip, alarms and the full-screen layout.
#include "app/main/Main.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/LinkStateIndicator.h"
#include "app/config/AppConfig.h"
#include "app/serverlink/ServerLink.h"
#include "app/viewer/AlarmFrame.h"
#include "app/viewer/FullScreenMode.h"
#include "app/viewer/LinkController.h"
#include "app/viewer/PhotoView.h"
#include "app/viewer/RecentStrip.h"
#include "app/viewercore/AutoReconnect.h"
#include "app/viewercore/Base64.h"
#include "app/viewercore/PageAccess.h"
#include "app/viewercore/PhotoDecode.h"
#include "app/viewercore/PunchesHint.h"
#include "app/viewercore/ViewerDisplay.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

void TFMain::bindServer() {
  ServerLink *link = FAppConfig->server();
  if (!link)
    return;
  Img_Photo->installEventFilter(this);
  connect(link, &ServerLink::messageArrived, Memo1, &QWidget::hide);
  connect(link, &ServerLink::punchAccepted, this, &TFMain::punchArrived);
  connect(link, &ServerLink::frameReady, this, &TFMain::showFrame);
  connect(link, &ServerLink::messageHandled, this, [this] { ++m_messagesHandled; });
  connect(link, &ServerLink::acceptedCodesRead, this, &TFMain::showPunchesHint);
  connect(link, &ServerLink::channelOpened, this, [this] { viewerOpened(true, {}); });
  connect(link, &ServerLink::channelFailed, this,
          [this](const QString &error) { viewerOpened(false, error); });
  connect(link, &ServerLink::devicesListed, this, &TFMain::devicesListed);
  connect(link, &ServerLink::punchesListed, FAppBottomPanel->imgLinkState,
          &LinkStateIndicator::addOutagePunches);
  connect(link, &ServerLink::latePunchesListed, FAppBottomPanel->imgLinkState,
          &LinkStateIndicator::addLatePunches);
  // Missed and late punches take their place in the strip too.
  const auto toStrip = [this](const std::vector<MissedPunch> &punches) {
    m_recentStrip->setCount(settings().recentCount());
    m_recentStrip->addListed(punches);
  };
  connect(link, &ServerLink::punchesListed, m_recentStrip,
          [toStrip](const QDateTime &, const QDateTime &, const std::vector<MissedPunch> &punches) {
            toStrip(punches);
          });
  connect(link, &ServerLink::latePunchesListed, m_recentStrip, toStrip);
  bindLinkRecovery();
}

void TFMain::bindLinkRecovery() {
  if (!settings().autoReconnect()) {
    FAppBottomPanel->imgLinkState->hide();
    return;
  }
  m_linkController = new LinkController(FAppConfig->server(), m_seams.linkClock, this);
  connect(m_linkController, &LinkController::statusChanged, this, &TFMain::showLinkState);
  connect(m_linkController, &LinkController::attemptDue, this, [this] { openViewerChannel(true); });
  showLinkState();
}

void TFMain::showLinkState() {
  using viewercore::LinkState;
  const viewercore::LinkDriver &driver = m_linkController->driver();
  const LinkState state = driver.status().state;
  const LinkState before = FAppBottomPanel->imgLinkState->state();
  // One state for the whole window: the dot, the configuration page's header, the device page.
  FAppBottomPanel->imgLinkState->setStatus(state, driver.tooltip());
  FAppConfig->showLinkStatus(driver.status(), driver.viewerLine());
  refreshDevicesHeading();
  // Back: a device list that the outage kept empty is asked again while its page is shown.
  if (state == LinkState::Connected && before != LinkState::Connected &&
      TC->currentWidget() == TI_aplicacio && m_devicesEmpty && (m_devicesFailed || m_devicesRefused))
    btnRefreshClick();
  if (state == LinkState::Connected) {
    if (m_linkLineShown && !ImageView->isActive())
      setNameLine(u"---"_s, false);
    m_linkLineShown = false;
    return;
  }
  // The first attempt keeps the design's text; once one failed, a dead feed never looks quiet.
  const bool down = state == LinkState::Reconnecting || state == LinkState::LoginRefused ||
                    (state == LinkState::Connecting && m_linkLineShown);
  if (!down || ImageView->isActive())
    return; // a punch on screen stays until its reset
  m_linkLineShown = true;
  setNameLine(driver.viewerLine(), true);
}

void TFMain::setNameLine(const QString &text, bool alert) {
  L_viewer_name->setText(text);
  // A new palette repaints the whole line and tells its children: only when the colour changes.
  const QColor colour = alert ? QColor(Qt::red) : QColor(0, 0, 0x8b);
  QPalette palette = L_viewer_name->palette();
  if (palette.color(QPalette::WindowText) == colour)
    return;
  palette.setColor(QPalette::WindowText, colour);
  L_viewer_name->setPalette(palette);
}

void TFMain::AccesViewer() { openViewerChannel(false); }

void TFMain::openViewerChannel(bool automatic) {
  if (!automatic)
    TC->setCurrentWidget(TI_Viewer);
  ServerLink *link = FAppConfig->server();
  if (!link)
    return;
  if (m_viewerOpening) {
    // The opening on its way stands for this one; the operator's click gets its failure said.
    if (!automatic)
      m_openingAutomatic = false;
    return;
  }
  m_viewerOpening = true;
  m_openingAutomatic = automatic;
  showPunchesHint(settings().acceptedPunches());
  if (!automatic)
    TI_Viewer->setCursor(Qt::WaitCursor);
  handPhotoSize();
  // An attempt of the recovery says which one it is: its calls get time-outs that fit a retry.
  std::optional<int> attempt;
  if (automatic && m_linkController)
    attempt = std::max(1, m_linkController->driver().status().attempt);
  link->openViewer(attempt);
}

bool TFMain::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::MouseButtonPress:
  case QEvent::Wheel:
    if (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this)
      m_lastUse.restart();
    break;
  default:
    break;
  }
  if (watched == Img_Photo &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide))
    handPhotoSize();
  return QWidget::eventFilter(watched, event);
}

void TFMain::handPhotoSize() {
  // The size the photo is drawn at (empty before the page is laid out: then it is decoded whole).
  if (ServerLink *link = FAppConfig->server())
    link->setPhotoSize(Img_Photo->drawnSize());
}

void TFMain::viewerOpened(bool opened, const QString &error) {
  m_viewerOpening = false;
  TI_Viewer->unsetCursor();
  if (opened) {
    ViewerEventsActive = true;
    FAppConfig->serverAnswered(); // after a start that waited for the server
  } else if (!m_openingAutomatic)
    m_seams.showMessage(this, u"--> ERROR: TimerRefreshSocket: "_s + error);
  m_openingAutomatic = false;
  Q_EMIT viewerOpenFinished(opened);
  if (m_starting) {
    m_starting = false;
    m_started = true;
    Q_EMIT started();
  }
}

void TFMain::buildDeskParts() {
  // In the page's body, which holds the page's controls and layout.
  QWidget *body = Img_Photo->parentWidget();
  m_recentStrip = new RecentStrip(body);
  if (auto *page = qobject_cast<QVBoxLayout *>(body->layout()))
    page->addWidget(m_recentStrip);
  connect(m_recentStrip, &RecentStrip::chosen, this, &TFMain::showAgain);
  m_alarmFrame = new AlarmFrame(body, m_recentStrip);
  connect(m_alarmFrame, &AlarmFrame::raisedAlarm, this, [this] {
    if (FAppConfig->settings() && settings().alarmSound())
      QApplication::beep();
  });
  m_fullScreen = new FullScreenMode({this,
                                     TI_Viewer,
                                     L_viewer_name,
                                     {L_viewer_group_and_event_time, L_viewer_device_name, L_viewer_hint},
                                     m_recentStrip,
                                     m_alarmFrame,
                                     FAppBottomPanel});
}

void TFMain::showFirst(bool fullScreen) {
  if (FAppConfig->settings())
    m_recentStrip->setCount(settings().recentCount());
  if (fullScreen || (FAppConfig->settings() && settings().fullscreen()))
    setViewerFullScreen(true);
  else
    show();
}

void TFMain::setViewerFullScreen(bool on) {
  if (m_fullScreen)
    m_fullScreen->setActive(on);
}

void TFMain::showAgain(const RecentPunch &punch) {
  ViewerFrame frame;
  frame.display = punch.again;
  frame.photo = punch.photo;
  showFrame(frame);
}

void TFMain::showAlarm(const ViewerFrame &frame) {
  // The page under the frame stays as it is: a punch on it goes on to its reset.
  m_alarmFrame->offer(*frame.alarm, frame.photo);
}

void TFMain::showFrame(const ViewerFrame &frame) {
  // The strip takes its entry once the page has painted the punch: its thumbnail never delays it.
  const auto toStrip = [&] {
    if (frame.recent)
      QMetaObject::invokeMethod(
          m_recentStrip,
          [this, recent = *frame.recent] {
            m_recentStrip->setCount(settings().recentCount());
            m_recentStrip->add(recent);
          },
          Qt::QueuedConnection);
  };
  if (frame.alarm) {
    showAlarm(frame);
    toStrip();
    frameDone();
    return;
  }
  const ViewerDisplay &display = frame.display;
  setNameLine(display.nameLine, false);
  L_viewer_name->setToolTip(display.nameToolTip); // the whole name when the record cut it
  L_viewer_group_and_event_time->setText(display.groupAndTimeLine);
  L_viewer_device_name->setText(display.deviceLine);
  // A photo that did not decode arrives null: never leave the previous person's face under this
  // person's name.
  if (!frame.photo.isNull())
    Img_Photo->setBitmap(frame.photo);
  else
    Img_Photo->clear();
  // A person without a photo (or whose photo did not decode) is a silhouette, not an empty area.
  Img_Photo->setSilhouette(display.isPerson && frame.photo.isNull());
  // Every person's punch restarts the period: the reset comes after the latest one, as long as the
  // settings say at that punch.
  if (display.startsReset) {
    const int seconds = frame.displaySeconds ? *frame.displaySeconds : settings().displaySeconds();
    const std::chrono::milliseconds period = seconds * m_seams.displaySecond;
    m_reset.restart(period);
    ImageView->start(period);
  }
  toStrip();
  frameDone();
}

void TFMain::frameDone() {
  for (const std::function<void()> &watcher : m_frameWatchers)
    watcher();
}

void TFMain::showPunchesHint(const QString &acceptedCodes) {
  const std::optional<QString> hint = noAcceptedTypesHint(acceptedCodes);
  L_viewer_hint->setText(hint.value_or(QString()));
  L_viewer_hint->setVisible(hint.has_value());
}

void TFMain::imageViewWoke() {
  // A timer may wake a little early; the reset's clock says whether the period has passed.
  if (const std::chrono::milliseconds left = m_reset.left(); left.count() > 0) {
    ImageView->start(left);
    return;
  }
  ImageViewTimer();
}

void TFMain::ImageViewTimer() {
  m_reset.done();
  ImageView->stop();
  showForEvent();
  ViewerFrame reset;
  reset.display = resetDisplay();
  showFrame(reset);
  if (m_linkController)
    showLinkState(); // the link's line comes back once the punch has gone
}

void TFMain::Base64ToImage(const QString &data, TPhotoView *image) {
  const std::optional<QByteArray> bytes = DecodeBase64(data);
  if (!bytes)
    throw Exception(u"The photo is not valid base64 data"_s);
  image->setBitmap(decodePhoto(*bytes, image->drawnSize()));
}

void TFMain::punchArrived() {
  showForEvent();
  const bool viewerShown = TC->currentWidget() == TI_Viewer;
  const bool mayLeave = TC->currentWidget() != TI_config || mayLeaveConfiguration();
  const auto idleFor = std::chrono::milliseconds(m_lastUse.elapsed());
  switch (punchAttention(viewerShown, mayLeave, idleFor, m_seams.viewerAfterIdle)) {
  case PunchAttention::None:
    break;
  case PunchAttention::SwitchToViewer:
    TC->setCurrentWidget(TI_Viewer); // the channel is open: only the page changes
    break;
  case PunchAttention::MarkViewer:
    FAppBottomPanel->markViewer(true);
    break;
  }
}

void TFMain::connectionTested(bool changed) {
  // The dot follows a good test at once: the viewer logs in with what was just stored, unless it
  // is connected with that very connection already.
  if (!m_linkController)
    return;
  if (changed || m_linkController->driver().status().state != viewercore::LinkState::Connected) {
    m_linkController->driver().attemptStarted(); // the dot and the header say so before any answer
    openViewerChannel(true);
  }
}

void TFMain::showForEvent() {
  // The operator has to see the person, also when the window was minimised or hidden.
  if (windowState() & Qt::WindowMinimized)
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
}
