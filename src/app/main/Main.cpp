// TFMain: the window, its pages and bottom bar, start-up and close.
#include "app/main/Main.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/common/AppIcons.h"
#include "app/common/ClickableImage.h"
#include "app/common/ElidedLabel.h"
#include "app/common/OneMessageAtATime.h"
#include "app/common/VistrelIdentity.h"
#include "app/config/AppConfig.h"
#include "app/serverlink/ServerLink.h"
#include "app/viewer/LinkController.h"
#include "app/viewer/PageBody.h"
#include "app/viewer/PhotoView.h"
#include "app/viewercore/LinkDriver.h"
#include "settings/APIRegistry.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A line of the viewer: a long name or device is cut with "…" (the whole text in its tooltip) and
// never widens the window.
QLabel *viewerLabel(const QString &name, const QString &text, int height, QWidget *parent) {
  auto *label = new ElidedLabel(text, parent);
  label->setObjectName(name);
  label->setFixedHeight(height);
  label->setAlignment(Qt::AlignCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0x8b)); // dark blue
  label->setPalette(palette);
  return label;
}

} // namespace

TFMain::TFMain(TAppSeams seams, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_seams(std::move(seams)),
      m_reset(m_seams.displayResetClock) {
  m_seams.showMessage = oneMessageAtATime(std::move(m_seams.showMessage));
  setObjectName(u"FMain"_s);
  resize(1216, 586);
  // Set, so that the layouts' minimum never widens the window by itself: texts elide instead.
  setMinimumSize(minimumWindowSize);

  auto *client = new QVBoxLayout(this);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(0);

  TC = new QTabWidget(this);
  TC->setObjectName(u"TC"_s);
  TC->setDocumentMode(true);
  TI_config = new QWidget;
  TI_config->setObjectName(u"TI_config"_s);
  TI_aplicacio = new QWidget;
  TI_aplicacio->setObjectName(u"TI_aplicacio"_s);
  TI_Viewer = new QWidget;
  TI_Viewer->setObjectName(u"TI_Viewer"_s);
  TC->addTab(TI_config, u"Config"_s);
  TC->addTab(TI_aplicacio, u"Devices"_s);
  TC->addTab(TI_Viewer, u"Viewer"_s);
  client->addWidget(TC, 1);

  FAppConfig = new TFAppConfig(m_seams, TI_config);
  auto *configPage = new QVBoxLayout(TI_config);
  configPage->setContentsMargins(0, 0, 0, 0);
  configPage->addWidget(FAppConfig);
  buildDevicePage();
  buildViewerPage();

  FAppBottomPanel = new TFAppBottomPanel(m_seams.openUrl, this);
  client->addWidget(FAppBottomPanel);
  bindBottomBar();
  buildDeskParts();
  bindKeyboard();

  ImageView = new QTimer(this);
  ImageView->setObjectName(u"ImageView"_s);
  ImageView->setSingleShot(true);
  ImageView->setInterval(SettingsNames::DisplaySecondsRange.fallback * m_seams.displaySecond);
  connect(ImageView, &QTimer::timeout, this, &TFMain::imageViewWoke);

  // The operator's keys and clicks in the window, for what a punch on another page does.
  m_lastUse.start();
  qApp->installEventFilter(this);
  // The viewer on screen: a mark that a punch came meanwhile has done its work.
  connect(TC, &QTabWidget::currentChanged, this, [this] {
    if (TC->currentWidget() == TI_Viewer)
      FAppBottomPanel->markViewer(false);
  });

  FormCreate();
}

TFMain::~TFMain() = default;

ProgramSettings &TFMain::settings() const { return *FAppConfig->settings(); }

void TFMain::buildDevicePage() {
  auto *page = new QVBoxLayout(TI_aplicacio);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  L_Devices = new ElidedLabel(u"Devices"_s, TI_aplicacio);
  L_Devices->setObjectName(u"L_Devices"_s);
  L_Devices->setContentsMargins(5, 0, 0, 0);
  page->addWidget(L_Devices);

  SB_Devices = new QScrollArea(TI_aplicacio);
  SB_Devices->setObjectName(u"SB_Devices"_s);
  SB_Devices->setWidgetResizable(true);
  SB_Devices->setFrameShape(QFrame::NoFrame);
  auto *rows = new QWidget;
  rows->setObjectName(u"SB_Devices_content"_s);
  SB_Devices->setWidget(rows); // the rows arrive with the first rebuild

  auto *listMargins = new QVBoxLayout;
  listMargins->setContentsMargins(5, 2, 0, 2);
  listMargins->addWidget(SB_Devices);
  page->addLayout(listMargins, 1);
}

void TFMain::buildViewerPage() {
  // In a body of its own: each punch's texts then lay out the page, not the whole window.
  auto *page = new QVBoxLayout(pageBody(TI_Viewer));
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  // Idle from the first moment: "---" (or the link's state, showLinkState), never the design texts.
  L_viewer_name = viewerLabel(u"L_viewer_name"_s, u"---"_s, 24, TI_Viewer);
  QFont nameFont = L_viewer_name->font();
  nameFont.setPointSize(16);
  L_viewer_name->setFont(nameFont);
  L_viewer_group_and_event_time = viewerLabel(u"L_viewer_group_and_event_time"_s, QString(), 25, TI_Viewer);
  L_viewer_device_name = viewerLabel(u"L_viewer_device_name"_s, QString(), 25, TI_Viewer);
  page->addWidget(L_viewer_name);
  page->addWidget(L_viewer_group_and_event_time);
  page->addWidget(L_viewer_device_name);
  L_viewer_hint = viewerLabel(u"L_viewer_hint"_s, QString(), 25, TI_Viewer);
  L_viewer_hint->hide();
  page->addWidget(L_viewer_hint);

  imgHide = new TClickableImage(appIcon(TAppIcon::Hide, 18), L_viewer_name);
  imgHide->setObjectName(u"imgHide"_s);
  imgHide->move(3, 3);
  connect(imgHide, &TClickableImage::clicked, this, &TFMain::imgHideClick);

  Img_Photo = new TPhotoView(TI_Viewer);
  Img_Photo->setObjectName(u"Img_Photo"_s);
  auto *photoMargins = new QVBoxLayout;
  photoMargins->setContentsMargins(10, 5, 10, 5);
  photoMargins->addWidget(Img_Photo);
  page->addLayout(photoMargins, 1);

  Memo1 = new QPlainTextEdit(TI_Viewer);
  Memo1->setObjectName(u"Memo1"_s);
  Memo1->setFixedHeight(209);
  // Never written: hidden from the start rather than an empty white box until the first message.
  Memo1->hide();
  page->addWidget(Memo1);
}

void TFMain::bindBottomBar() {
  connect(FAppBottomPanel->Btn_AccesAplicacio, &QPushButton::clicked, this, &TFMain::VisualitzaAplicacio);
  connect(FAppBottomPanel->imgSettings, &TClickableImage::clicked, this, &TFMain::VisualitzaAplicacio);
  connect(FAppBottomPanel->imgConfig, &TClickableImage::clicked, this, &TFMain::imgConfigClick);
  connect(FAppBottomPanel->imgAplicacio, &TClickableImage::clicked, this, &TFMain::VisualitzaViewer);
  connect(FAppBottomPanel->btnRefresh_A, &QToolButton::clicked, this, &TFMain::btnRefreshClick);
}

void TFMain::FormCreate() {
  ImageView->stop();
  imgHide->hide();
  SetVistrelIdentity();
  TC->tabBar()->hide();
  TC->setCurrentWidget(TI_config);

  // Returns at once with the fields filled; the update check and the login test go on in the
  // background and end in startFinished.
  connect(FAppConfig, &TFAppConfig::startFinished, this, &TFMain::startFinished);
  m_starting = true;
  FAppConfig->Inicialitzar(this, true, FAppBottomPanel->Btn_AccesAplicacio, 472, 586, {});
  if (FAppConfig->startAborted())
    return;
  bindServer();
  connect(FAppConfig, &TFAppConfig::connectionTested, this, &TFMain::connectionTested);
  // With a stored connection the start-up test is the link's first attempt: the dot says
  // "connecting", not "not configured".
  if (m_linkController && !settings().string(SettingsNames::ApiUrl).isEmpty())
    m_linkController->driver().attemptStarted();

  FAppBottomPanel->setSettings(FAppConfig->settings());
  FAppBottomPanel->Inicialitzar(TC, TI_config, TI_aplicacio, nullptr, nullptr, TI_Viewer, TFHelp::helpSingle);
  FAppBottomPanel->AddRefresh(FAppBottomPanel->btnRefresh_A, TI_aplicacio, u"Refresh"_s);

  // Like the design, the list keeps filling its page; the stored height is what it last had.
  if (const std::optional<int> height = settings().integer(SettingsNames::DevicesHeight))
    SB_Devices->resize(SB_Devices->width(), *height);
}

void TFMain::startFinished(bool ready) {
  if (ready) {
    VisualitzaViewer(); // the start ends when the viewer has opened or failed to
    return;
  }
  if (const std::optional<QString> failure = FAppConfig->reconnectingStart(); failure && m_linkController) {
    // The server did not answer, but a stored connection exists: wait for it on the viewer.
    TC->setCurrentWidget(TI_Viewer);
    m_linkController->driver().attemptStarted(); // the start-up test was the first attempt
    m_linkController->driver().lost(*failure);
    m_starting = false;
    m_started = true;
    Q_EMIT started();
    return;
  }
  TC->setCurrentWidget(TI_config);
  if (const std::optional<QString> refused = FAppConfig->refusedStart(); refused && m_linkController)
    m_linkController->driver().loginRefused(*refused); // tried again slowly, never hammered
  else if (const std::optional<QString> failed = FAppConfig->failedStart(); failed && m_linkController)
    // Not "not configured": a stored connection that needs the operator (a certificate, say), so it
    // is tried again only slowly, without a box.
    m_linkController->driver().lost(*failed, viewercore::LinkSupervisor::refusedDelay);
  m_starting = false;
  m_started = true;
  Q_EMIT started();
}

void TFMain::closeEvent(QCloseEvent *event) {
  FormClose();
  QWidget::closeEvent(event);
}

void TFMain::FormClose() {
  if (m_closed)
    return;
  m_closed = true;
  ImageView->stop();
  setViewerFullScreen(false); // the geometry stored is the window's, never the screen's
  // Shuts the channel and ends any call still running at once: a stuck server holds nothing up.
  FAppConfig->closeServer();
  try {
    if (ProgramSettings *stored = FAppConfig->settings())
      stored->setInteger(SettingsNames::DevicesHeight, static_cast<int>(std::lround(SB_Devices->height())));
    FAppConfig->Tancar(this, true);
  } catch (const Exception &e) {
    m_seams.showMessage(this, e.message());
  }
}

void TFMain::storeWindow() {
  if (m_closed)
    return;
  try {
    if (ProgramSettings *stored = FAppConfig->settings())
      stored->setInteger(SettingsNames::DevicesHeight, static_cast<int>(std::lround(SB_Devices->height())));
    FAppConfig->GravarMidaFinestra(this);
  } catch (const Exception &) {
    // the close stores them again, and says so when it cannot
  }
}

bool TFMain::mayLeaveConfiguration() const { return FAppConfig->mayLeave(); }

void TFMain::imgConfigClick() {
  TC->setCurrentWidget(TI_config);
  FAppConfig->VisualitzarSettings(true, false);
}

void TFMain::VisualitzaAplicacio() {
  btnRefreshClick();
  TC->setCurrentWidget(TI_aplicacio);
}

void TFMain::VisualitzaViewer() {
  TC->setCurrentWidget(TI_Viewer);
  AccesViewer();
}

void TFMain::imgHideClick() { hide(); }
