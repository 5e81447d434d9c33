#pragma once

#include "app/common/AppSeams.h"
#include "app/sections/TOpenDialog_File_or_Directory.h"
#include "app/sections/TTabControl_amb_Variables.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QTabWidget;
class QWidget;
class TAPIRegistry;

// The settings sections a host program adds to the configuration page, behind TFAppConfig's
// operations of the same names. Each appends one hidden item to the list box (shown with the page's
// other items) and enters it in the frame's item list; its controls load their values from the store
// and write every change at once. Errors leave as Exception with their message.
// Its sections, one file each in app/sections/:
//   AppConfigBuilder.cpp       fields, timers, authentication
//   AppConfigBuilderMulti.cpp  multi-account tabs
class SettingsSections : public QObject {
  Q_OBJECT
public:
  // listBox: LB_components; items: the frame's lbiSettings. Both outlive this object.
  SettingsSections(QWidget *listBox, std::vector<QWidget *> &items, TAppSeams seams, QObject *parent);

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

private:
  // The section item: a title and a bottom line, hidden and entered in the item list.
  QFrame *CrearPanell(QWidget *listBox, const QString &nom, const QString &descripcio, double h);
  // Builds a section with fill and appends it to the list box; a failing fill leaves no trace.
  QFrame *addSection(const QString &nom, const QString &descripcio, double h,
                     const std::function<void(TAPIRegistry &Reg, QFrame *item)> &fill);
  // The "+" and "-" tabs of the multi sections.
  void multiTabChange(QObject *Sender, const QString &removedKey,
                      const std::function<QWidget *(TAPIRegistry &, QTabWidget *, int)> &addTab);
  // Where an error of a tab change is shown.
  QWidget *window() const;

  QWidget *LB_components;
  std::vector<QWidget *> &lbiSettings;
  TAppSeams m_seams;
};
