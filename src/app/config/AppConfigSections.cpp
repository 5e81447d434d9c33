// TFAppConfig, settings sections: the operations a host program calls on the frame, each forwarded
// to the frame's SettingsSections (app/sections), which builds the sections.
#include "app/config/AppConfig.h"

#include "app/sections/SettingsSections.h"

QWidget *TFAppConfig::API_Panel(const QString &descripcio, double h) {
  return m_sections->API_Panel(descripcio, h);
}

void TFAppConfig::API_Field(const QString &nom, const QString &descripcio, const QString &def,
                            bool password) {
  m_sections->API_Field(nom, descripcio, def, password);
}

void TFAppConfig::API_FieldNumeric(const QString &nom, const QString &descripcio, const QString &def,
                                   int max_length) {
  m_sections->API_FieldNumeric(nom, descripcio, def, max_length);
}

void TFAppConfig::API_FieldBool(const QString &nom, const QString &descripcio, const QString &caption,
                                bool def) {
  m_sections->API_FieldBool(nom, descripcio, caption, def);
}

void TFAppConfig::API_OpenDialogField(const QString &nom, const QString &descripcio, const QString &def,
                                      TOpenDialog_File_or_Directory open_dialog) {
  m_sections->API_OpenDialogField(nom, descripcio, def, open_dialog);
}

void TFAppConfig::API_FieldCombobox(const QString &nom, const QString &descripcio, const QString &def,
                                    const QString &tipus_seleccionable) {
  m_sections->API_FieldCombobox(nom, descripcio, def, tipus_seleccionable);
}

void TFAppConfig::TimerPeriodically_Afegir(const QString &nom, const QString &descripcio,
                                           int def_repeat_each_hour, int def_repeat_each_minute,
                                           bool enable_option, const QString &enable_name, bool def_check,
                                           int def_start_time_hour, int def_start_time_minute) {
  m_sections->TimerPeriodically_Afegir(nom, descripcio, def_repeat_each_hour, def_repeat_each_minute,
                                       enable_option, enable_name, def_check, def_start_time_hour,
                                       def_start_time_minute);
}

void TFAppConfig::TimerRepeatedly_Afegir(const QString &nom, const QString &descripcio,
                                         int def_repeat_freq_hour, int def_repeat_freq_minute) {
  m_sections->TimerRepeatedly_Afegir(nom, descripcio, def_repeat_freq_hour, def_repeat_freq_minute);
}

void TFAppConfig::API_BasicAuthenticator(const QString &nom, const QString &descripcio, const QString &tipus,
                                         int doc_height, const QString &doc_text, const QString &_url_key,
                                         const QString &_url_desc, const QString &_username_key,
                                         const QString &_username_desc, const QString &_password_key,
                                         const QString &_password_desc) {
  m_sections->API_BasicAuthenticator(nom, descripcio, tipus, doc_height, doc_text, _url_key, _url_desc,
                                     _username_key, _username_desc, _password_key, _password_desc);
}

void TFAppConfig::API_OAuth2(const QString &nom, const QString &descripcio, const QString &_url,
                             const QString &_grant_type) {
  m_sections->API_OAuth2(nom, descripcio, _url, _grant_type);
}

void TFAppConfig::API_Multi_BasicAutheticator(const QString &nom, const QString &descripcio,
                                              const QString &_url, bool _multi_account) {
  m_sections->API_Multi_BasicAutheticator(nom, descripcio, _url, _multi_account);
}

void TFAppConfig::API_Multi_BasicAutheticator_GetList(const QString &_nom, QComboBox *cbx) {
  m_sections->API_Multi_BasicAutheticator_GetList(_nom, cbx);
}

QWidget *TFAppConfig::API_Multi_BasicAuthenticator_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc, int i,
                                                               const QString &_url) {
  return m_sections->API_Multi_BasicAuthenticator_AddTTabItem(Reg, tc, i, _url);
}

void TFAppConfig::API_Multi_BasicAutheticator_TabControlChange(QObject *Sender) {
  m_sections->API_Multi_BasicAutheticator_TabControlChange(Sender);
}

void TFAppConfig::API_Multi_APIKey(const QString &nom, const QString &descripcio, const QString &_url,
                                   bool isMulti, const QString &_url_header, const QString &_apikey_header,
                                   TEventExecute procedure_verify_access) {
  m_sections->API_Multi_APIKey(nom, descripcio, _url, isMulti, _url_header, _apikey_header,
                               procedure_verify_access);
}

void TFAppConfig::API_Multi_APIKey_GetList(const QString &_nom, QComboBox *cbx) {
  m_sections->API_Multi_APIKey_GetList(_nom, cbx);
}

QWidget *TFAppConfig::API_Multi_APIKey_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc, int i) {
  return m_sections->API_Multi_APIKey_AddTTabItem(Reg, tc, i);
}

void TFAppConfig::API_Multi_APIKey_TabControlChange(QObject *Sender) {
  m_sections->API_Multi_APIKey_TabControlChange(Sender);
}

void TFAppConfig::API_Multi_IPPort(const QString &nom, const QString &descripcio, const QString &tipus,
                                   bool es_1_main) {
  m_sections->API_Multi_IPPort(nom, descripcio, tipus, es_1_main);
}

QWidget *TFAppConfig::API_Multi_IPPort_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc, const QString &tipus,
                                                   int i, bool es_main) {
  return m_sections->API_Multi_IPPort_AddTTabItem(Reg, tc, tipus, i, es_main);
}

void TFAppConfig::API_Multi_IPPort_TabControlChange(QObject *Sender) {
  m_sections->API_Multi_IPPort_TabControlChange(Sender);
}
