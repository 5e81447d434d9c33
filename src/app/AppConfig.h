#pragma once

#include "AppSeams.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDM_BS2API;

using TFAppConfig_AccesAplicacio = std::function<void(QObject *Sender)>;

// The configuration page: the server connection (protocol, address, ports, administrator login),
// its login test and storage, and the main window's geometry. It owns the program's API client.
class TFAppConfig : public QFrame {
  Q_OBJECT
public:
  TFAppConfig(TAppSeams seams, QWidget *parent);
  ~TFAppConfig() override;

  // Restores cform's geometry, runs the update check, loads and tests the stored connection.
  // True when the login test succeeded. A store that cannot be opened shows the administrator
  // message and ends the process; startAborted() tells a caller whose process end returned.
  bool Inicialitzar(QWidget *cform, bool activar_control_acces, QPushButton *_btn_acces_aplicacio,
                    int def_width, int def_height, TFAppConfig_AccesAplicacio _AccesAplicacio);
  bool startAborted() const { return m_startAborted; }

  void GravarMidaFinestra(QWidget *cform);
  void Tancar(QWidget *cform, bool _gravar_mida_finestra);
  void VisualitzarSettings(bool activar_control_acces, bool show_components);

  void btn_try_api_loginClick();
  QString AdrecaIPLocal() const;

  // The API client, from Inicialitzar to Tancar; null outside that span.
  TDM_BS2API *api() const { return gAPI.get(); }
  // The connection section's ready mark: 1 after a good login test, 0 otherwise.
  int connectionReadyMark() const { return m_ready; }

  QWidget *LB_components;
  QFrame *LBI_bs2_api;
  QLabel *L_bs2_api_header;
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
  QFrame *P_service;

private:
  void buildConnectionSection();
  void restoreGeometry(QWidget *cform, int def_width, int def_height);
  void loadConnection();
  void ProvarLoginAPI();
  void GravarConfiguracio();
  void VisualitzarItems(bool connection_visible, bool others_visible);
  void showBottomBar(bool visible);
  void setHeader(const QString &text, QRgb colour);
  void E_bs2_password_return();
  void Btn_password_showClick();

  TAppSeams m_seams;
  QPushButton *Btn_AccesAplicacio = nullptr;
  TFAppConfig_AccesAplicacio AccesAplicacio;
  std::unique_ptr<TDM_BS2API> gAPI;
  std::vector<QWidget *> lbiSettings; // sections added by a settings builder; none in this program
  int m_ready = 0;
  bool m_startAborted = false;
};
