// SettingsSections: the single-field, timer and authentication sections a host
// program can add to the configuration page. The multi-account ones are in AppConfigBuilderMulti.cpp.
#include "app/sections/SettingsSections.h"

#include "app/sections/AppConfigBuilderSection.h"
#include "app/sections/SettingsFields.h"
#include "settings/APIRegistry.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

SettingsSections::SettingsSections(QWidget *listBox, std::vector<QWidget *> &items, TAppSeams seams,
                                   QObject *parent)
    : QObject(parent), LB_components(listBox), lbiSettings(items), m_seams(std::move(seams)) {}

QWidget *SettingsSections::window() const { return LB_components->window(); }

QFrame *SettingsSections::CrearPanell(QWidget *listBox, const QString &nom, const QString &descripcio,
                                      double h) {
  QFrame *item = settings_section::create(listBox, nom, descripcio, static_cast<int>(std::lround(h)));
  lbiSettings.push_back(item);
  item->hide();
  return item;
}

QFrame *SettingsSections::addSection(const QString &nom, const QString &descripcio, double h,
                                     const std::function<void(TAPIRegistry &Reg, QFrame *item)> &fill) {
  QFrame *item = CrearPanell(LB_components, nom, descripcio, h);
  try {
    TAPIRegistry Reg(settings_section::folder(), true);
    fill(Reg, item);
  } catch (...) {
    lbiSettings.erase(std::remove(lbiSettings.begin(), lbiSettings.end(), item), lbiSettings.end());
    delete item;
    throw;
  }
  // Last: below the connection section and the sections before, above the free space.
  auto *items = qobject_cast<QBoxLayout *>(LB_components->layout());
  items->insertWidget(items->count() - 1, item);
  return item;
}

QWidget *SettingsSections::API_Panel(const QString &descripcio, double h) {
  return addSection(descripcio, descripcio, h, [](TAPIRegistry &, QFrame *) {});
}

void SettingsSections::API_Field(const QString &nom, const QString &descripcio, const QString &def,
                                 bool password) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  addSection(nom, descripcio, 55, [&](TAPIRegistry &Reg, QFrame *item) {
    TSettingsFields::CrearCampText(Reg, item, nom, 16, 22, 289, {}, def, password, 0, seams);
  });
}

void SettingsSections::API_FieldNumeric(const QString &nom, const QString &descripcio, const QString &def,
                                        int max_length) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  addSection(nom, descripcio, 55, [&](TAPIRegistry &Reg, QFrame *item) {
    TSettingsFields::CrearCampNumeric(Reg, item, nom, 16, 22, 289, {}, def, false, max_length, seams);
  });
}

void SettingsSections::API_FieldBool(const QString &nom, const QString &descripcio, const QString &caption,
                                     bool def) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  addSection(nom, descripcio, 55, [&](TAPIRegistry &Reg, QFrame *item) {
    TSettingsFields::CrearCampBool(Reg, item, nom, 16, 22, 289, caption, def, seams);
  });
}

void SettingsSections::API_OpenDialogField(const QString &nom, const QString &descripcio, const QString &def,
                                           TOpenDialog_File_or_Directory open_dialog) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  addSection(nom, descripcio, 72, [&](TAPIRegistry &Reg, QFrame *item) {
    TSettingsFields::CrearCampDialeg(Reg, item, nom, 16, 22, 444, def, open_dialog, seams);
  });
}

void SettingsSections::API_FieldCombobox(const QString &nom, const QString &descripcio, const QString &def,
                                         const QString &tipus_seleccionable) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  addSection(nom, descripcio, 54, [&](TAPIRegistry &Reg, QFrame *item) {
    TSettingsFields::CrearCampCombo(Reg, item, nom, 16, 22, 150, {}, tipus_seleccionable, def, seams);
  });
}

void SettingsSections::TimerPeriodically_Afegir(const QString &nom, const QString &descripcio,
                                                int def_repeat_each_hour, int def_repeat_each_minute,
                                                bool enable_option, const QString &enable_name,
                                                bool def_check, int def_start_time_hour,
                                                int def_start_time_minute) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  addSection(nom, descripcio, 76, [&](TAPIRegistry &Reg, QFrame *item) {
    TSettingsFields::CrearCampHora(Reg, item, nom + u"-timer-periodically-start-time"_s, 16, 22, 105,
                                   u"Start Time (hh:mm)"_s, QTime(def_start_time_hour, def_start_time_minute),
                                   QTime(0, 0), seams);
    TSettingsFields::CrearCampHora(Reg, item, nom + u"-timer-periodically-repetitions"_s, 128, 22, 105,
                                   u"Repeat each"_s, QTime(def_repeat_each_hour, def_repeat_each_minute),
                                   QTime(0, 1), seams);
    if (enable_option)
      TSettingsFields::CrearCampBool(Reg, item, enable_name, 250, 40, 105, u"Enable"_s, def_check, seams);
    Reg.WriteString(nom + u"-timer-periodically-descripcio"_s, descripcio);
  });
}

void SettingsSections::TimerRepeatedly_Afegir(const QString &nom, const QString &descripcio,
                                              int def_repeat_freq_hour, int def_repeat_freq_minute) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  addSection(nom, descripcio, 76, [&](TAPIRegistry &Reg, QFrame *item) {
    TSettingsFields::CrearCampHora(Reg, item, nom + u"-timer-repeatedly-frequency"_s, 16, 22, 105,
                                   u"Frequency (hh:mm)"_s,
                                   QTime(def_repeat_freq_hour, def_repeat_freq_minute), QTime(0, 1), seams);
    Reg.WriteString(nom + u"-timer-repeatedly-descripcio"_s, descripcio);
  });
}

void SettingsSections::API_BasicAuthenticator(const QString &nom, const QString &descripcio,
                                              const QString &tipus, int doc_height, const QString &doc_text,
                                              const QString &_url_key, const QString &_url_desc,
                                              const QString &_username_key, const QString &_username_desc,
                                              const QString &_password_key, const QString &_password_desc) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  const bool typed = !tipus.isEmpty();
  const int height = (typed ? 159 : 116) + std::max(doc_height, 0);
  addSection(nom, descripcio, height, [&](TAPIRegistry &Reg, QFrame *item) {
    const int dy = typed ? 43 : 0;
    if (typed)
      TSettingsFields::CrearCampCombo(Reg, item, nom + u"-api-type"_s, 16, 22, 150, u"Type"_s, tipus, {},
                                      seams);
    TSettingsFields::CrearCampText(Reg, item, nom + _url_key, 16, 22 + dy, 289, _url_desc, u"https://"_s,
                                   false, 0, seams);
    TSettingsFields::CrearCampText(Reg, item, nom + _username_key, 16, 66 + dy, 105, _username_desc, {},
                                   false, 0, seams);
    TSettingsFields::CrearCampText(Reg, item, nom + _password_key, 128, 66 + dy, 177, _password_desc, {},
                                   true, 0, seams);
    if (doc_height > 0) {
      auto *doc = new QLabel(doc_text, item);
      doc->setObjectName(u"L_doc_"_s + nom);
      doc->setWordWrap(true);
      doc->setAlignment(Qt::AlignLeading | Qt::AlignTop);
      doc->setContentsMargins(16, 0, 16, 7);
      doc->setFixedHeight(std::max(doc_height - 6, 0) + 7);
      settings_section::addAtBottom(item, doc);
    }
  });
}

void SettingsSections::API_OAuth2(const QString &nom, const QString &descripcio, const QString &_url,
                                  const QString &_grant_type) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  addSection(nom, descripcio, 159, [&](TAPIRegistry &Reg, QFrame *item) {
    TSettingsFields::CrearCampText(Reg, item, nom + u"-api-url"_s, 16, 22, 289, u"URL"_s, _url, false, 0,
                                   seams);
    TSettingsFields::CrearCampText(Reg, item, nom + u"-api-oauth2-grant-type"_s, 315, 22, 149,
                                   u"Grant Type"_s, _grant_type, false, 0, seams);
    TSettingsFields::CrearCampText(Reg, item, nom + u"-api-oauth2-client-id"_s, 16, 65, 448, u"Client Id."_s,
                                   {}, false, 0, seams);
    TSettingsFields::CrearCampText(Reg, item, nom + u"-api-oauth2-client-secret"_s, 16, 108, 448,
                                   u"Client Secret"_s, {}, true, 0, seams);
  });
}
