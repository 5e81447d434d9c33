// TFAppConfig: the connection section, its login test and storage, the window geometry.
#include "app/config/AppConfig.h"

#include "app/common/AppIcons.h"
#include "app/common/ElidedLabel.h"
#include "app/common/SectionLine.h"
#include "app/sections/SettingsSections.h"
#include "app/serverlink/ServerLink.h"
#include "app/serverlink/ServerThread.h"
#include "app/servicepanel/ServicePanel.h"
#include "app/servicepanel/ServicePanelWidgets.h"
#include "app/viewercore/AutoReconnect.h"
#include "app/viewercore/ConnectionSettings.h"
#include "app/viewercore/StartDecision.h"
#include "app/viewercore/WindowPlacement.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"
#include "settings/StoreFailureText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

// A frame with a 1-pixel grey border and no background, painted rather than styled: a style sheet
// would make a style-sheet engine for the page at every start.
class GreyBorderFrame : public QFrame {
public:
  using QFrame::QFrame;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

constexpr QRgb kHeaderRed = 0xFFFF0000;
const QString kHeaderText = u"BIOSTAR2 API COMMUNICATION"_s;
const QString kLoginButtonText = u"Try Biostar2 local API Login "_s;
const QString kLoginButtonTesting = u"Testing..."_s;

QString folder() { return AppIdentity().AppSettingsFolder; }

QLabel *label(const QString &name, const QString &text, int x, int y, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(name);
  l->adjustSize();
  l->move(x, y);
  return l;
}

QLineEdit *edit(const QString &name, const QRect &geometry, QWidget *parent) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setGeometry(geometry);
  return e;
}

int windowStateCode(Qt::WindowStates state) {
  if (state & Qt::WindowMinimized)
    return 1;
  if (state & Qt::WindowMaximized)
    return 2;
  return 0;
}

} // namespace

TFAppConfig::TFAppConfig(TAppSeams seams, QWidget *parent) : QFrame(parent), m_seams(std::move(seams)) {
  setObjectName(u"FAppConfig"_s);
  auto *frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);

  // In a window smaller than the page the content scrolls, so every control stays reachable. No
  // Tab stop of its own: a focused control is scrolled into view.
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(u"SB_components"_s);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->setWidgetResizable(true);
  m_scroll->viewport()->installEventFilter(this);

  LB_components = new QWidget;
  LB_components->setObjectName(u"LB_components"_s);
  auto *items = new QVBoxLayout(LB_components);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(0);
  LBI_bs2_api = new QFrame(LB_components);
  LBI_bs2_api->setObjectName(u"LBI_bs2_api"_s);
  LBI_bs2_api->setFixedHeight(121);
  items->addWidget(LBI_bs2_api);
  items->addStretch(1);
  buildConnectionSection();
  m_scroll->setWidget(LB_components);
  frame->addWidget(m_scroll, 1);
  m_sections = new SettingsSections(LB_components, lbiSettings, m_seams, this);

  // The companion-service panel; this program has no service, so it stays hidden.
  P_service = new QFrame(this);
  P_service->setObjectName(u"P_service"_s);
  P_service->setFixedHeight(48);
  P_service->hide();
  frame->addWidget(P_service);
  m_servicePanel = new TServicePanel(P_service, SystemServiceControl(), [this] { return lbiSettings; });
  // The double-click on the service image forces the update check; its errors are shown.
  m_servicePanel->setUpgradeCheck([this] {
    try {
      TryUpgradeVersion(m_servicePanel->img_service);
    } catch (const Exception &e) {
      m_seams.showMessage(window(), e.message());
    }
  });
}

TFAppConfig::~TFAppConfig() = default;

void TFAppConfig::buildConnectionSection() {
  QWidget *item = LBI_bs2_api;
  L_bs2_api_header = new ElidedLabel(kHeaderText, item); // cut with "…" in a narrow window
  L_bs2_api_header->setObjectName(u"L_bs2_api_header"_s);
  L_bs2_api_header->setGeometry(16, 0, 480, 25);
  L_bs2_api_header->setAutoFillBackground(false);
  setHeader(kHeaderText, kHeaderRed);

  label(u"Label3"_s, u"Protocol"_s, 18, 22, item);
  auto *protocol = new GreyBorderFrame(item);
  protocol->setObjectName(u"R_http_https"_s);
  protocol->setGeometry(16, 40, 121, 22);
  auto *radios = new QHBoxLayout(protocol);
  radios->setContentsMargins(3, 1, 1, 1); // 2 to the left, inside the 1-pixel border
  radios->setSpacing(0);
  RB_http = new QRadioButton(u"HTTP"_s, protocol);
  RB_http->setObjectName(u"RB_http"_s);
  RB_http->setFixedWidth(57);
  RB_https = new QRadioButton(u"HTTPS"_s, protocol);
  RB_https->setObjectName(u"RB_https"_s);
  radios->addWidget(RB_http);
  radios->addWidget(RB_https, 1);

  label(u"L_bs2_api_url"_s, u"IP"_s, 152, 22, item);
  E_bs2_api_ip = edit(u"E_bs2_api_ip"_s, {152, 40, 105, 22}, item);
  E_bs2_api_ip->setText(u"127.0.0.1"_s);
  QLabel *colon = label(u"Label1"_s, u":"_s, 257, 42, item);
  colon->setFixedWidth(8);
  colon->setAlignment(Qt::AlignCenter);
  label(u"Label2"_s, u"Port"_s, 264, 22, item);
  E_bs2_api_port = edit(u"E_bs2_api_port"_s, {265, 40, 40, 22}, item);
  E_bs2_api_port->setText(u"443"_s);
  L_bs2_api_port_slash = label(u"L_bs2_api_port_slash"_s, u"/"_s, 305, 42, item);
  L_bs2_api_port_slash->setFixedWidth(8);
  L_bs2_api_port_slash->setAlignment(Qt::AlignCenter);
  L_bs2_api_port_slash->hide();
  L_bs2_api_ta_port = label(u"L_bs2_api_ta_port"_s, u"T&&A Port"_s, 313, 22, item);
  L_bs2_api_ta_port->hide();
  E_bs2_api_ta_port = edit(u"E_bs2_api_ta_port"_s, {313, 40, 40, 22}, item);
  E_bs2_api_ta_port->setText(u"3002"_s);
  E_bs2_api_ta_port->hide();
  L_bs2_api_ta_port->setBuddy(E_bs2_api_ta_port); // shows the doubled ampersand as one

  label(u"L_bs2_userid"_s, u"User Id.:"_s, 16, 66, item);
  E_bs2_userid = edit(u"E_bs2_userid"_s, {16, 84, 97, 22}, item);
  E_bs2_userid->setPlaceholderText(u"<Admin. 'Login Id'>"_s);
  label(u"L_bs2_password"_s, u"Password:"_s, 121, 66, item);
  E_bs2_password = edit(u"E_bs2_password"_s, {121, 84, 167, 22}, item);
  E_bs2_password->setEchoMode(QLineEdit::Password);
  E_bs2_password->setPlaceholderText(u"<Admin. - 'Password'>"_s);
  E_bs2_password->setTextMargins(0, 0, 42, 0);
  connect(E_bs2_password, &QLineEdit::returnPressed, this, &TFAppConfig::E_bs2_password_return);

  Btn_bs2_password = new QToolButton(E_bs2_password);
  Btn_bs2_password->setObjectName(u"Btn_bs2_password"_s);
  Btn_bs2_password->setAutoRaise(true);
  Btn_bs2_password->setCheckable(true); // pressed in while the password shows
  Btn_bs2_password->setIcon(QIcon(appIcon(TAppIcon::Eye, 16)));
  Btn_bs2_password->setGeometry(167 - 40 - 2, 0, 40, 22);
  Btn_bs2_password->setCursor(Qt::ArrowCursor);
  connect(Btn_bs2_password, &QToolButton::clicked, this,
          [this] { Btn_password_showClick(Btn_bs2_password); });

  btn_try_api_login = new QPushButton(kLoginButtonText, item);
  btn_try_api_login->setObjectName(u"btn_try_api_login"_s);
  btn_try_api_login->setGeometry(296, 84, 168, 22);
  connect(btn_try_api_login, &QPushButton::clicked, this, &TFAppConfig::btn_try_api_loginClick);
  // Enter on the focused button runs the test too (outside a dialog a button needs to be told).
  btn_try_api_login->setAutoDefault(true);
  btn_try_api_login->setDefault(true);

  btn_cancel_api_login = new QPushButton(u"Cancel"_s, item);
  btn_cancel_api_login->setObjectName(u"btn_cancel_api_login"_s);
  btn_cancel_api_login->setToolTip(u"Ends the running login test (Esc)"_s);
  btn_cancel_api_login->setAutoDefault(true);
  btn_cancel_api_login->setCursor(Qt::ArrowCursor); // not the page's wait cursor: it can be clicked
  btn_cancel_api_login->hide();
  connect(btn_cancel_api_login, &QPushButton::clicked, this, &TFAppConfig::cancelLoginTest);

  QFrame *line = sectionLine(u"Line1"_s, item);
  line->setGeometry(0, 120, 2000, 1);

  buildLoginReason();
  fitConnectionSection();
}

void TFAppConfig::setHeader(const QString &text, QRgb colour) {
  L_bs2_api_header->setText(text);
  QPalette palette = L_bs2_api_header->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
  L_bs2_api_header->setPalette(palette);
}

void TFAppConfig::Inicialitzar(QWidget *cform, bool activar_control_acces, QPushButton *_btn_acces_aplicacio,
                               int def_width, int def_height, TFAppConfig_AccesAplicacio _AccesAplicacio) {
  AccesAplicacio = std::move(_AccesAplicacio);
  m_cform = cform;
  m_activarControlAcces = activar_control_acces;
  cform->setWindowTitle(AppIdentity().AppTitle + u" ("_s + AppIdentity().AppVersion + u")"_s);
  Btn_AccesAplicacio = _btn_acces_aplicacio;
  Btn_AccesAplicacio->setText(AppIdentity().AppConfigCaption);
  gAPI = std::make_unique<ServerThread>(m_seams.abortSwitch, m_seams.upgrade.ultimaVersio, m_seams.now);
  ServerLink *link = gAPI->link();
  link->setPongPeriods(m_seams.pongInterval, m_seams.pongTimeout);
  link->setSessionCheckInterval(m_seams.sessionCheckInterval);
  link->setLateAfter(m_seams.punchLateAfter);
  if (m_seams.recoveryTimeouts)
    link->setRecoveryTimeouts(m_seams.recoveryTimeouts);
  connect(link, &ServerLink::loginTested, this, &TFAppConfig::loginTestFinished);
  connect(link, &ServerLink::updateChecked, this,
          [this](const UpdateAnswer &answer) { upgradeAnswered(answer, m_upgradeForced); });
  connect(link, &ServerLink::messageWanted, this,
          [this](const QString &text) { m_seams.showMessage(window(), text); });

  try {
    // Opened once here and handed to whoever needs the settings (the server worker too).
    m_settings = std::make_shared<ProgramSettings>(folder());
    link->setSettings(m_settings);
    restoreGeometry(cform, def_width, def_height);
    if (activar_control_acces) {
      loadConnection();
      watchFields();
    }
  } catch (const std::exception &e) {
    const auto *failure = dynamic_cast<const Exception *>(&e);
    const QString reason = failure ? failure->message() : QString::fromUtf8(e.what());
    m_seams.showMessage(cform, storeFailureText(AppIdentity().AppTitle, reason));
    m_startAborted = true;
    m_seams.endProcess(EXIT_FAILURE);
    return;
  }

  // The window shows at once; the answers continue the start as they come.
  m_starting = true;
  // The bar is there from the start: it carries the link's dot. Its way back waits for a working
  // connection (refreshWayBack).
  showBottomBar(true);
  if (activar_control_acces) {
    Btn_AccesAplicacio->setEnabled(false);
    setLoginRunning(true); // the start-up test is on its way: the button and the header show it already
  }
  // A build without an update service skips the check silently.
  if (AppIdentity().AppCheckNewVersion && m_seams.upgrade.ultimaVersio)
    TryUpgradeVersion(nullptr);
  else
    startLoginTest();
}

void TFAppConfig::startLoginTest() {
  if (m_activarControlAcces) {
    setLoginRunning(false);
    btn_try_api_loginClick();
    return;
  }
  m_ready = 1;
  LBI_bs2_api->hide();
  if (hasService())
    m_servicePanel->Btn_ServiceClick(nullptr);
  m_starting = false;
  Q_EMIT startFinished(true);
}

void TFAppConfig::restoreGeometry(QWidget *cform, int def_width, int def_height) {
  const ProgramSettings &settings = *m_settings;
  auto read = [&settings](const QString &name) { return settings.integer(name); };
  const int left = read(SettingsNames::Left).value_or(0);
  const int top = read(SettingsNames::Top).value_or(0);
  // The default size fits the connection section's controls and the window's own at this font;
  // measured only without a stored width, since it lays out the whole window.
  const std::optional<int> storedWidth = read(SettingsNames::Width);
  const int width = storedWidth
                        ? *storedWidth
                        : std::max({def_width, connectionSectionWidth(), cform->minimumSizeHint().width()});
  const int height = read(SettingsNames::Height).value_or(def_height);
  const int state = read(SettingsNames::WindowState).value_or(0);

  // Inside the available area (without panels) of the screen it was on, else of the primary one;
  // not framed yet, so the window's first move places it again with its frame (TFMain).
  const QRect wanted(left, top, std::max(1, width), std::max(1, height));
  const QScreen *screen = QGuiApplication::screenAt(wanted.center());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  const QRect placed = screen ? placeInside(wanted, QMargins(), screen->availableGeometry()) : wanted;

  cform->resize(placed.size());
  cform->move(placed.topLeft());
  cform->setWindowState(state == 1   ? Qt::WindowMinimized
                        : state == 2 ? Qt::WindowMaximized
                                     : Qt::WindowNoState);
}

void TFAppConfig::loadConnection() {
  ProgramSettings &settings = *m_settings;
  const ConnectionSettings stored = ConnectionSettings::read(settings);
  const ConnectionFields fields = connectionFields(stored);
  (fields.http ? RB_http : RB_https)->setChecked(true);
  if (fields.derivedPort)
    settings.setString(SettingsNames::ApiPort, *fields.derivedPort);
  E_bs2_api_ip->setText(fields.address.isEmpty() ? AdrecaIPLocal() : fields.address);
  E_bs2_api_port->setText(fields.port);

  E_bs2_api_ta_port->hide();
  L_bs2_api_ta_port->hide();
  L_bs2_api_port_slash->hide();
  E_bs2_api_ta_port->setText(fields.taPort);

  if (!stored.loginId.isEmpty())
    E_bs2_userid->setText(stored.loginId);
  if (!stored.password.isEmpty())
    E_bs2_password->setText(stored.password);

  // Extra trusted certificates for a server with its own certificate; absent: system roots only.
  if (!stored.caFile.isEmpty())
    gAPI->link()->setTrustedCaFile(stored.caFile); // an unreadable file is shown as a message
  loadPinnedKey(settings.string(SettingsNames::ApiPinnedKey));
  showLockedFields(settings);
}

void TFAppConfig::showLockedFields(const ProgramSettings &settings) {
  // An administrator's locked value is read from the system-wide settings whatever is typed here.
  const QString why =
      u"Set for every user of this computer by the administrator ("_s + settings.systemLocation() + u')';
  const auto lock = [&](const QString &name, std::initializer_list<QWidget *> fields) {
    if (!settings.isLocked(name))
      return;
    for (QWidget *field : fields) {
      if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus); // selectable for copying, but no Tab stop
      } else
        field->setEnabled(false);
      field->setToolTip(why);
    }
  };
  lock(SettingsNames::ApiProtocol, {RB_http, RB_https});
  lock(SettingsNames::ApiIp, {E_bs2_api_ip});
  lock(SettingsNames::ApiPort, {E_bs2_api_port});
  lock(SettingsNames::UserId, {E_bs2_userid});
  lock(SettingsNames::Password, {E_bs2_password});
}

void TFAppConfig::btn_try_api_loginClick() {
  if (!gAPI || m_loginRunning)
    return; // one test at a time: a second click sends nothing
  setLoginRunning(true);
  beforeLoginTest();
  m_loginTest = gAPI->link()->testLogin(ProvarLoginAPI());
  btn_cancel_api_login->show();
}

void TFAppConfig::setLoginRunning(bool running) {
  m_loginRunning = running;
  btn_try_api_login->setText(running ? kLoginButtonTesting : kLoginButtonText);
  btn_try_api_login->setEnabled(!running);
  if (!running) {
    m_loginTest = 0;
    btn_cancel_api_login->hide();
  }
  refreshHeader();
  if (running)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

void TFAppConfig::loginTestFinished(const LoginOutcome &outcome) {
  const bool cancelled = outcome.error && outcome.error->kind == WorkerError::Kind::Cancelled;
  if (cancelled && !m_starting) {
    loginTestCancelled();
    return;
  }
  setLoginRunning(false);
  std::optional<LoginFailure> failure;
  QString error;
  bool changed = false;
  if (!outcome.error) {
    changed = testedChangesStored(outcome.tested);
    if (outcome.biostarVersion) {
      try {
        m_settings->setString(SettingsNames::BiostarVersion, *outcome.biostarVersion);
      } catch (const Exception &) {
        // the version is for information only
      }
    }
    try {
      GravarConfiguracio(outcome.tested);
    } catch (const Exception &e) { // a password that cannot be stored, a store that cannot be written
      failure = classifyLoginFailure(e, pinServer());
      error = e.message();
    }
  } else {
    error = outcome.error->text;
    failure =
        outcome.error->login ? *outcome.error->login : classifyLoginFailure(Exception(error), pinServer());
  }

  if (!failure) {
    becomeReady();
  } else {
    m_testFailure = failure;
    if (m_starting) {
      const bool stored = m_settings && !m_settings->string(SettingsNames::ApiUrl).isEmpty();
      switch (startOutcome(failure, m_settings && m_settings->autoReconnect(), stored)) {
      case StartOutcome::WaitForServer:
        m_reconnectingStart = error;
        break;
      case StartOutcome::RefusedLogin:
        // The fields' defaults refused on a first start are no stored connection to retry.
        if (stored)
          m_refusedStart = error;
        break;
      case StartOutcome::Configuration:
        // A stored connection that does not work for now: the link's state says so, not "not
        // configured".
        if (stored)
          m_failedStart = error;
        break;
      case StartOutcome::Viewer:
        break;
      }
    }
    m_ready = 0;
    VisualitzarItems(!LBI_bs2_api->isHidden(), false);
    P_service->hide();
    refreshHeader();
    afterFailedLoginTest(); // last: after "Trust" it runs the test again
  }

  const bool ready = m_ready == 1;
  if (m_starting) {
    // The decoded password never outlives the start-up test in the field.
    E_bs2_password->clear();
    m_starting = false;
    if (m_reconnectingStart)
      showBottomBar(true); // the viewer's page with its bar; the connection waits for the server
    else if (!ready)
      VisualitzarSettings(m_activarControlAcces, false);
    refreshWayBack();
    Q_EMIT loginTestDone(ready);
    Q_EMIT startFinished(ready);
    return;
  }
  refreshWayBack();
  Q_EMIT loginTestDone(ready);
  if (ready)
    Q_EMIT connectionTested(changed);
}

void TFAppConfig::becomeReady() {
  // A start that waited for the server has nothing left to wait for.
  m_reconnectingStart.reset();
  m_refusedStart.reset();
  m_failedStart.reset();
  m_storedWorked = true;
  m_testFailure.reset();
  m_ready = 1;
  refreshHeader();
  VisualitzarItems(!LBI_bs2_api->isHidden(), true);
  P_service->setVisible(hasService());
  showBottomBar(true);
  refreshWayBack();
  if (hasService())
    m_servicePanel->Btn_ServiceClick(nullptr);
}

void TFAppConfig::serverAnswered() {
  m_storedWorked = true;
  if (m_reconnectingStart || m_refusedStart || m_failedStart)
    becomeReady();
  else
    refreshWayBack();
}

LoginRequest TFAppConfig::ProvarLoginAPI() const {
  LoginRequest request;
  request.https = RB_https->isChecked();
  request.ip = E_bs2_api_ip->text();
  request.port = E_bs2_api_port->text();
  request.loginId = E_bs2_userid->text();
  request.password = E_bs2_password->text();
  request.taPort = E_bs2_api_ta_port->text();
  return request;
}

void TFAppConfig::GravarConfiguracio(const LoginRequest &tested) {
  // What was tested is stored, whatever the fields hold by now. Encoded first: a password that
  // cannot be encoded leaves the whole stored connection as it was.
  const QString encoded = TCrypt::EncodePWDEx(tested.password, TCrypt::ProgramSecurityString(), 0, 5);
  const QString protocol = tested.https ? u"https"_s : u"http"_s;
  const QString &address = tested.ip;
  const QString &port = tested.port;
  const QString &taPort = tested.taPort;
  ProgramSettings &store = *m_settings;
  store.setString(SettingsNames::ApiProtocol, protocol);
  store.setString(SettingsNames::ApiIp, address);
  store.setString(SettingsNames::ApiPort, port);
  store.setString(SettingsNames::ApiUrl, protocol + u"://"_s + address + u":"_s + port + u"/api/"_s);
  store.setString(SettingsNames::ApiTaPort, taPort);
  store.setString(SettingsNames::ApiTaUrl, protocol + u"://"_s + address + u":"_s + taPort + u"/tna/"_s);
  store.setString(SettingsNames::UserId, tested.loginId);
  store.setString(SettingsNames::Password, encoded);
  GravarPinnedKey(store);
}

void TFAppConfig::VisualitzarItems(bool connection_visible, bool others_visible) {
  LBI_bs2_api->setVisible(connection_visible);
  for (QWidget *item : lbiSettings)
    item->setVisible(others_visible);
}

void TFAppConfig::showBottomBar(bool visible) {
  if (Btn_AccesAplicacio && Btn_AccesAplicacio->parentWidget())
    Btn_AccesAplicacio->parentWidget()->setVisible(visible);
}

void TFAppConfig::VisualitzarSettings(bool activar_control_acces, bool show_components) {
  if (activar_control_acces) {
    // Only the connection section shows. The bar stays (the link's dot is in it); its way back is
    // closed while the fields name an untested connection.
    P_service->hide();
    VisualitzarItems(true, false);
    refreshWayBack();
  } else {
    showBottomBar(true);
    P_service->setVisible(hasService());
    VisualitzarItems(false, hasService() || show_components);
  }
}

bool TFAppConfig::hasService() const {
  return m_seams.hasService ? m_seams.hasService() : AppIdentity().AppHasService;
}

QString TFAppConfig::AdrecaIPLocal() const { return m_seams.localAddress(); }

void TFAppConfig::E_bs2_password_return() { btn_try_api_loginClick(); }

void TFAppConfig::Btn_password_showClick(QObject *Sender) {
  auto *field = Sender ? qobject_cast<QLineEdit *>(Sender->parent()) : nullptr;
  if (!field)
    return;
  field->setEchoMode(field->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
  if (auto *button = qobject_cast<QAbstractButton *>(Sender); button && button->isCheckable())
    button->setChecked(field->echoMode() != QLineEdit::Password);
}

void TFAppConfig::concealPasswords() {
  // A password field's button is the checkable one it holds (not a line edit's own icon buttons).
  for (QToolButton *button : findChildren<QToolButton *>()) {
    auto *field = qobject_cast<QLineEdit *>(button->parent());
    if (!field || !button->isCheckable())
      continue;
    field->setEchoMode(QLineEdit::Password);
    button->setChecked(false);
  }
}

void TFAppConfig::hideEvent(QHideEvent *event) {
  QFrame::hideEvent(event);
  concealPasswords();
}

void TFAppConfig::GravarMidaFinestra(QWidget *cform) {
  if (!m_settings)
    return;
  ProgramSettings &store = *m_settings;
  store.setInteger(SettingsNames::WindowState, windowStateCode(cform->windowState()));
  store.setInteger(SettingsNames::Left, cform->x());
  store.setInteger(SettingsNames::Top, cform->y());
  store.setInteger(SettingsNames::Width, cform->width());
  store.setInteger(SettingsNames::Height, cform->height());
}

ServerLink *TFAppConfig::server() const { return gAPI ? gAPI->link() : nullptr; }

void TFAppConfig::closeServer() {
  if (gAPI)
    gAPI->shutdown();
}

void TFAppConfig::Tancar(QWidget *cform, bool _gravar_mida_finestra) {
  // The client goes even when the geometry cannot be stored.
  std::unique_ptr<ServerThread> client = std::move(gAPI);
  if (client)
    client->shutdown();
  lbiSettings.clear();
  if (_gravar_mida_finestra)
    GravarMidaFinestra(cform);
}
