#pragma once

#include "app/common/AppSeams.h"
#include "app/sections/TOpenDialog_File_or_Directory.h"
#include "app/sections/TTabControl_amb_Variables.h"
#include "app/serverlink/ServerLinkValues.h"
#include "app/viewercore/LinkSupervisor.h"
#include "app/viewercore/LoginFailure.h"
#include "app/viewercore/PageAccess.h"
#include "app/viewercore/WindowLinkTexts.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace net {
struct CertificateSummary;
}
class Exception;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;
class ServerLink;
class ProgramSettings;
class ServerThread;
class SettingsSections;
class TAPIRegistry;
class TServicePanel;

using TFAppConfig_AccesAplicacio = std::function<void(QObject *Sender)>;

// The configuration page: the server connection (protocol, address, ports, administrator login),
// its login test and storage, and the main window's geometry. It owns the program's API client.
// Its sections live in their feature folders:
//   app/config/AppConfig.cpp                 connection, login test, geometry, close
//   app/config/AppConfigTrust.cpp            trusting a server's own certificate (the pin)
//   app/config/AppConfigFit.cpp              the login test's reason lines, sizes fitting the font
//   app/config/AppConfigCancel.cpp           the login test's cancel
//   app/config/AppConfigLink.cpp             the link's state on the page, the way back
//   app/upgrade/AppConfigUpgrade.cpp         the update check (TryUpgradeVersion)
//   app/config/AppConfigSections.cpp         settings sections, forwarded to SettingsSections
class TFAppConfig : public QFrame {
  Q_OBJECT
public:
  TFAppConfig(TAppSeams seams, QWidget *parent);
  ~TFAppConfig() override;

  // Restores cform's geometry and loads the stored connection into the fields, then starts the
  // rest in the background: the update check (its dialog holds the start while open), then the
  // login test. startFinished(ready) tells its end; ready when the login test succeeded. A store
  // that cannot be opened shows the administrator message and ends the process; startAborted()
  // tells a caller whose process end returned.
  void Inicialitzar(QWidget *cform, bool activar_control_acces, QPushButton *_btn_acces_aplicacio,
                    int def_width, int def_height, TFAppConfig_AccesAplicacio _AccesAplicacio);
  bool startAborted() const { return m_startAborted; }
  // The start-up test failed for a transport reason (the server did not answer) while a stored
  // connection and the viewer's recovery exist: the start goes on to the viewer, reconnecting. The
  // failure's message; nullopt for any other start.
  const std::optional<QString> &reconnectingStart() const { return m_reconnectingStart; }
  // The start-up test's login was refused by the server: its message (the page stays, and the
  // recovery retries slowly); nullopt for any other start.
  const std::optional<QString> &refusedStart() const { return m_refusedStart; }
  // The start-up test failed otherwise (a certificate, say) while a connection is stored: its message,
  // for the link's state; nullopt for any other start.
  const std::optional<QString> &failedStart() const { return m_failedStart; }
  // The viewer logged in with the stored connection: it works. After a start that waited for the
  // server (or was refused) the page goes on as after a good start-up test.
  void serverAnswered();
  bool starting() const { return m_starting; }

  void GravarMidaFinestra(QWidget *cform);
  void Tancar(QWidget *cform, bool _gravar_mida_finestra);
  void VisualitzarSettings(bool activar_control_acces, bool show_components);

  // Starts the login test with the fields' values; ignored while a test runs. The result arrives in
  // loginTestFinished.
  void btn_try_api_loginClick();
  // Ends the running login test at once (its Cancel button, or Esc on the page): the page stays as
  // it was before the test, and the reason line says it was cancelled. Nothing when none runs.
  void cancelLoginTest();
  // The login test's result, on the window's thread: the one place that handles it.
  void loginTestFinished(const LoginOutcome &outcome);
  QString AdrecaIPLocal() const;

  // The server worker holding the program's API client, from Inicialitzar to Tancar; null outside.
  ServerLink *server() const;
  // The program's settings, opened by Inicialitzar; null before, or when they could not be opened
  // (the start then ends).
  ProgramSettings *settings() const { return m_settings.get(); }
  std::shared_ptr<ProgramSettings> sharedSettings() const { return m_settings; }
  // Ends the server worker: calls still running end at once, the channel is shut. Idempotent.
  void closeServer();

  // --- The link's state on the page and the way back (AppConfigLink.cpp) ---
  // The viewer's link as the dot shows it: the header and the reason line tell the same. Never
  // called while the link is not watched ("viewer-auto-reconnect" 0): the tests speak alone then.
  void showLinkStatus(const viewercore::LinkStatus &status, const QString &viewerLine);
  // Whether the page may be left for the other pages: a stored connection works (a good test or
  // the viewer's login in this run, or a start that waits for its server) and the fields name no
  // other connection. The access button is enabled exactly then.
  bool mayLeave() const;
  // --- end of the link section ---

  QWidget *LB_components;
  QFrame *LBI_bs2_api;
  QLabel *L_bs2_api_header;
  QLabel *L_bs2_api_reason =
      nullptr; // why the last login test failed, one line under the header; empty after success
  QLabel *L_bs2_api_detail = nullptr; // the library's own words for it, on the line below
  QRadioButton *RB_http;
  QRadioButton *RB_https;
  QLineEdit *E_bs2_api_ip;
  QLineEdit *E_bs2_api_port;
  QLabel *L_bs2_api_port_slash;
  QLabel *L_bs2_api_ta_port;
  QLineEdit *E_bs2_api_ta_port;
  QLineEdit *E_bs2_userid;
  QLineEdit *E_bs2_password;
  QToolButton *Btn_bs2_password;
  QPushButton *btn_try_api_login;
  QPushButton *btn_cancel_api_login; // beside the test button while a test runs
  QFrame *P_service;

  // --- Update check (AppConfigUpgrade.cpp) and companion-service panel ---
  // Asks the update service for the newest version and shows the upgrade dialog when it is newer
  // than this program, or always when Sender is given (the service image's double-click). "Yes"
  // ends the program. Errors leave as Exception.
  // The check runs on the server worker; the answer is handled on the window's thread, and its
  // errors are shown. A second check while one runs is ignored.
  void TryUpgradeVersion(QObject *Sender);
  // --- end of update check and service panel ---

  // Toggles the masking of the edit that holds the clicked button; a checkable button is checked
  // while the text shows in clear.
  static void Btn_password_showClick(QObject *Sender);
  // Masks again every password field of the page shown in clear by its button.
  void concealPasswords();

  // --- Settings sections for a host program (AppConfigSections.cpp) ---
  // Each appends one hidden item to LB_components (shown with the other items, VisualitzarItems)
  // whose controls load their values from the store and write every change at once. Errors leave as
  // Exception with their message. Built by app/sections/SettingsSections.
  QWidget *API_Panel(const QString &descripcio, double h);
  void API_Field(const QString &nom, const QString &descripcio, const QString &def, bool password);
  void API_FieldNumeric(const QString &nom, const QString &descripcio, const QString &def, int max_length);
  void API_FieldBool(const QString &nom, const QString &descripcio, const QString &caption, bool def);
  void API_OpenDialogField(const QString &nom, const QString &descripcio, const QString &def,
                           TOpenDialog_File_or_Directory open_dialog);
  void API_FieldCombobox(const QString &nom, const QString &descripcio, const QString &def,
                         const QString &tipus_seleccionable);
  void TimerPeriodically_Afegir(const QString &nom, const QString &descripcio, int def_repeat_each_hour,
                                int def_repeat_each_minute, bool enable_option, const QString &enable_name,
                                bool def_check, int def_start_time_hour, int def_start_time_minute);
  void TimerRepeatedly_Afegir(const QString &nom, const QString &descripcio, int def_repeat_freq_hour,
                              int def_repeat_freq_minute);
  void API_BasicAuthenticator(const QString &nom, const QString &descripcio, const QString &tipus,
                              int doc_height, const QString &doc_text, const QString &_url_key,
                              const QString &_url_desc, const QString &_username_key,
                              const QString &_username_desc, const QString &_password_key,
                              const QString &_password_desc);
  void API_OAuth2(const QString &nom, const QString &descripcio, const QString &_url,
                  const QString &_grant_type);

  // Multi-account sections: one numbered tab per stored account (device), plus "+" and "-" tabs that
  // add one after the last and remove the last.
  void API_Multi_BasicAutheticator(const QString &nom, const QString &descripcio, const QString &_url,
                                   bool _multi_account);
  void API_Multi_BasicAutheticator_GetList(const QString &_nom, QComboBox *cbx);
  QWidget *API_Multi_BasicAuthenticator_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc, int i,
                                                    const QString &_url);
  void API_Multi_BasicAutheticator_TabControlChange(QObject *Sender);
  void API_Multi_APIKey(const QString &nom, const QString &descripcio, const QString &_url, bool isMulti,
                        const QString &_url_header, const QString &_apikey_header,
                        TEventExecute procedure_verify_access);
  void API_Multi_APIKey_GetList(const QString &_nom, QComboBox *cbx);
  QWidget *API_Multi_APIKey_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc, int i);
  void API_Multi_APIKey_TabControlChange(QObject *Sender);
  void API_Multi_IPPort(const QString &nom, const QString &descripcio, const QString &tipus, bool es_1_main);
  QWidget *API_Multi_IPPort_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc, const QString &tipus, int i,
                                        bool es_main);
  void API_Multi_IPPort_TabControlChange(QObject *Sender);

Q_SIGNALS:
  void startFinished(bool ready);
  void loginTestDone(bool ready);
  // A good login test after the start stored its connection; changed: another one than before.
  void connectionTested(bool changed);
  void upgradeCheckDone();

protected:
  // A new font (the platform's or the application's) fits the connection section again.
  void changeEvent(QEvent *event) override;
  // The reason lines take the visible width of the page, and elide beyond it.
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Leaving the page, or the window hidden or minimised: no password stays shown in clear.
  void hideEvent(QHideEvent *event) override;

private:
  friend class AppConfigProbe; // the tests' view of what the frame keeps to itself

  QScrollArea *m_scroll = nullptr;        // holds LB_components
  SettingsSections *m_sections = nullptr; // child, made after LB_components
  // --- end of the settings sections ---

  // --- Trusting a server's own certificate (AppConfigTrust.cpp) ---
  // The address and port the fields name, the server a pin belongs to.
  QString pinServer() const;
  // Puts the stored pin on the client; an unreadable one is shown, not used and not overwritten.
  void loadPinnedKey(const QString &stored);
  // A pin belongs to one server: a test of another address or port runs without it.
  void beforeLoginTest();
  // After a failed test: puts back a pin set aside for it and, over HTTPS on the visible page,
  // offers to trust the server's certificate; "Trust" pins its key and runs the test again.
  void afterFailedLoginTest();
  void offerTrustAfterFailure(); // afterFailedLoginTest without its guard
  // Puts back a pin set aside for the test that ended; true when it was set aside for the test
  // after "Trust".
  bool putBackSetAsidePin();
  // The fetched certificate of the failed test's server: the trust question, then the new test.
  void trustOfferArrived(const net::CertificateSummary &summary, const QString &testedPin);
  // Changes the client's pin (on the server worker); throws for a value that is not one pin.
  void setClientPin(const QString &pin);
  QString m_clientPin;         // the pin the client uses, as last handed to it (empty: standard verification)
  bool m_trustPending = false; // a failed test's certificate is being fetched
  // The pin in force after a successful test, written with the connection.
  void GravarPinnedKey(ProgramSettings &settings);
  struct SetAsidePin {
    QString pin;
    QString server;
    bool afterTrust; // set aside for the test that follows "Trust"
  };
  std::optional<SetAsidePin> m_pinSetAside; // the pin to put back when the running test fails
  QString m_pinServer;                      // the server the client's pin belongs to
  bool m_storedPinUnreadable = false;
  // --- end of the trust section ---

  void buildConnectionSection();
  // --- AppConfigFit.cpp ---
  void buildLoginReason();
  // The reason line for failure; the classified failure, for what the failure branch does next.
  void showLoginReason(const LoginFailure &reason);
  // The one sequence of a working connection: the green header, the settings, the bar.
  void becomeReady();
  void clearLoginReason();
  void fitReasonWidth();
  // A test the operator cancelled: everything as before it, the reason line says so.
  void loginTestCancelled();
  // Sizes the connection section's controls to the font, never below the design's sizes.
  void fitConnectionSection();
  // The width the connection section's controls need, from the page's left edge to the right of the
  // last button and a margin.
  int connectionSectionWidth() const;
  // --- end of AppConfigFit.cpp ---
  // --- AppConfigLink.cpp ---
  ConnectionFieldValues fieldValues() const;
  bool differsFromStored(const ConnectionFieldValues &values) const;
  bool testedChangesStored(const LoginRequest &tested) const;
  bool storedConnectionUsable() const;
  void watchFields();
  void fieldsChanged();
  void refreshWayBack();
  void refreshHeader();
  bool m_storedWorked = false; // a stored connection worked in this run
  std::optional<viewercore::LinkState> m_linkState;
  std::optional<LinkHeader> m_linkHeader;
  std::optional<LoginFailure> m_testFailure; // the last test's, until a good one or the link's news
  // --- end of AppConfigLink.cpp ---
  void restoreGeometry(QWidget *cform, int def_width, int def_height);
  void loadConnection();
  void showLockedFields(const ProgramSettings &settings);
  LoginRequest ProvarLoginAPI() const;
  void GravarConfiguracio(const LoginRequest &tested);
  void upgradeAnswered(const UpdateAnswer &answer, bool forced);
  void startLoginTest();
  void setLoginRunning(bool running);
  void VisualitzarItems(bool connection_visible, bool others_visible);
  void showBottomBar(bool visible);
  void setHeader(const QString &text, QRgb colour);
  void E_bs2_password_return();

  TAppSeams m_seams;
  QPushButton *Btn_AccesAplicacio = nullptr;
  TFAppConfig_AccesAplicacio AccesAplicacio;
  // The design's gAPI: the API client now lives in the server worker's thread.
  std::unique_ptr<ServerThread> gAPI;
  std::shared_ptr<ProgramSettings> m_settings;
  QWidget *m_cform = nullptr;
  bool m_activarControlAcces = true;
  bool m_starting = false;
  bool m_loginRunning = false;
  quint64 m_loginTest = 0; // the server worker's number of the running test; 0 before it is sent
  bool m_upgradeRunning = false;
  bool m_upgradeForced = false;
  bool m_startUpgrade = false;        // the start-up check: its answer goes on to the login test
  std::vector<QWidget *> lbiSettings; // sections added by a settings builder; none in this program
  int m_ready = 0; // the connection section's ready mark: 1 after a good login test, 0 otherwise
  TServicePanel *m_servicePanel = nullptr;
  bool hasService() const;
  bool m_startAborted = false;
  std::optional<QString> m_reconnectingStart;
  std::optional<QString> m_refusedStart;
  std::optional<QString> m_failedStart;
  // A stored connection that the recovery can use, and the recovery switched on.
};
