// SettingsSections: the multi-account ones (basic-authentication accounts, API keys
// and devices), one numbered tab each, with "+" and "-" tabs that add and remove the last one.
#include "app/sections/SettingsSections.h"

#include "app/sections/AppConfigBuilderSection.h"
#include "app/sections/SettingsFields.h"
#include "core/Exception.h"
#include "settings/APIRegistry.h"

#include <QComboBox>
#include <QFrame>
#include <QScopeGuard>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace {

const QString kAdd = u"+"_s;
const QString kRemove = u"-"_s;
const QString kDeviceAddress = u"192.168.1.100"_s; // a device tab's first guess
constexpr char kHint[] = "Hint";                   // the device section's type list
constexpr int kGuardChanging = -1;

// The section's tab control: its key prefix in the tag text, the change guard in the integer tag.
void fillWithTabs(QFrame *item, QTabWidget *tc, const QString &nom) {
  tc->setObjectName(u"TC_"_s + nom);
  tc->setProperty(kTagString, nom);
  tc->setProperty(kTag, 0);
  settings_section::fill(item, tc);
}

QString prefixOf(const QTabWidget *tc) { return tc->property(kTagString).toString(); }

// A numbered page, appended.
QWidget *addPage(QTabWidget *tc, int i, const QString &text) {
  auto *page = new QWidget(tc);
  page->setObjectName(u"TI_"_s + prefixOf(tc) + u"-"_s + QString::number(i));
  tc->addTab(page, text);
  return page;
}

void addPlusMinusTabs(QTabWidget *tc) {
  auto *add = new QWidget(tc);
  add->setObjectName(u"TI_"_s + prefixOf(tc) + u"-add"_s);
  tc->addTab(add, kAdd);
  auto *remove = new QWidget(tc);
  remove->setObjectName(u"TI_"_s + prefixOf(tc) + u"-remove"_s);
  tc->addTab(remove, kRemove);
}

// Account 1 is always there; account i + 1 while its key is not empty.
template <class AddTab> void addNumberedTabs(TAPIRegistry &Reg, const QString &existsKey, AddTab &&addTab) {
  int i = 1;
  do {
    addTab(i);
    ++i;
  } while (!Reg.ReadString(existsKey + QString::number(i)).isEmpty());
}

// The stored names of accounts 1, 2, ... (account 1 even when empty); the first one selected.
void accountNames(const QString &nom, QComboBox *cbx) {
  TAPIRegistry Reg(settings_section::folder(), true);
  const QString key = nom + u"-api-name-"_s;
  cbx->addItem(Reg.ReadString(key + u"1"_s));
  for (int i = 2;; ++i) {
    const QString name = Reg.ReadString(key + QString::number(i));
    if (name.isEmpty())
      break;
    cbx->addItem(name);
  }
  cbx->setCurrentIndex(0);
}

} // namespace

void SettingsSections::multiTabChange(
    QObject *Sender, const QString &removedKey,
    const std::function<QWidget *(TAPIRegistry &, QTabWidget *, int)> &addTab) {
  auto *tc = qobject_cast<QTabWidget *>(Sender);
  if (!tc || tc->property(kTag).toInt() == kGuardChanging)
    return; // a change made below
  const int count = tc->count();
  // Sections built without "+" and "-" only switch between their accounts.
  if (count < 3 || tc->tabText(count - 1) != kRemove || tc->tabText(count - 2) != kAdd)
    return;
  const int selected = tc->currentIndex();
  if (selected != count - 1 && selected != count - 2)
    return;

  tc->setProperty(kTag, kGuardChanging);
  const auto changed = qScopeGuard([tc] { tc->setProperty(kTag, 0); });
  TAPIRegistry Reg(settings_section::folder(), true);
  if (selected == count - 1) {
    // "-": the last account goes, unless it is account 1, which is always there.
    const int last = count - 3;
    if (last > 0) {
      Reg.WriteString(prefixOf(tc) + removedKey + QString::number(last + 1), {});
      QWidget *page = tc->widget(last);
      tc->removeTab(last);
      delete page;
    }
    tc->setCurrentIndex(0);
  } else {
    // "+": the next account, before "+" and "-".
    addTab(Reg, tc, count - 1);
    tc->tabBar()->moveTab(tc->count() - 1, tc->count() - 3);
    tc->setCurrentIndex(tc->count() - 3);
  }
}

// --- basic authentication ---

void SettingsSections::API_Multi_BasicAutheticator(const QString &nom, const QString &descripcio,
                                                   const QString &_url, bool _multi_account) {
  addSection(nom, descripcio, 158, [&](TAPIRegistry &Reg, QFrame *item) {
    auto *tc = new QTabWidget(item);
    fillWithTabs(item, tc, nom);

    // An older single account becomes account 1 (the password in its stored form).
    const QString url1 = nom + u"-api-url-1"_s;
    const QString oldUrl = Reg.ReadString(nom + u"-api-url"_s);
    if (Reg.ReadString(url1).isEmpty() && !oldUrl.isEmpty()) {
      Reg.WriteString(url1, oldUrl);
      for (const QString &suffix : {u"-api-basic-auth-username"_s, u"-api-basic-auth-password"_s})
        Reg.WriteString(nom + suffix + u"-1"_s, Reg.ReadString(nom + suffix));
    }

    addNumberedTabs(Reg, nom + u"-api-name-"_s,
                    [&](int i) { API_Multi_BasicAuthenticator_AddTTabItem(Reg, tc, i, _url); });
    if (_multi_account)
      addPlusMinusTabs(tc);
    connect(tc, &QTabWidget::currentChanged, tc, [this, tc] {
      try {
        API_Multi_BasicAutheticator_TabControlChange(tc);
      } catch (const Exception &e) {
        m_seams.showMessage(window(), e.message());
      }
    });
  });
}

QWidget *SettingsSections::API_Multi_BasicAuthenticator_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc, int i,
                                                                    const QString &_url) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  const QString prefix = prefixOf(tc);
  const QString n = QString::number(i);
  QWidget *page = addPage(tc, i, n);
  TSettingsFields::CrearCampText(Reg, page, prefix + u"-api-name-"_s + n, 16, 11, 90, u"Name"_s, {}, false, 0,
                                 seams);
  TSettingsFields::CrearCampText(Reg, page, prefix + u"-api-url-"_s + n, 111, 11, 300, u"URL"_s, _url, false,
                                 0, seams);
  TSettingsFields::CrearCampText(Reg, page, prefix + u"-api-basic-auth-username-"_s + n, 16, 54, 105,
                                 u"Username"_s, {}, false, 0, seams);
  TSettingsFields::CrearCampText(Reg, page, prefix + u"-api-basic-auth-password-"_s + n, 128, 54, 188,
                                 u"Password"_s, {}, true, 0, seams);
  return page;
}

void SettingsSections::API_Multi_BasicAutheticator_TabControlChange(QObject *Sender) {
  multiTabChange(Sender, u"-api-name-"_s, [this](TAPIRegistry &Reg, QTabWidget *tc, int i) {
    return API_Multi_BasicAuthenticator_AddTTabItem(Reg, tc, i, u"https://"_s);
  });
}

void SettingsSections::API_Multi_BasicAutheticator_GetList(const QString &_nom, QComboBox *cbx) {
  accountNames(_nom, cbx);
}

// --- API keys ---

void SettingsSections::API_Multi_APIKey(const QString &nom, const QString &descripcio, const QString &_url,
                                        bool isMulti, const QString &_url_header,
                                        const QString &_apikey_header,
                                        TEventExecute procedure_verify_access) {
  addSection(nom, descripcio, 158, [&](TAPIRegistry &Reg, QFrame *item) {
    auto *tc = new TTabControl_amb_Variables(item);
    fillWithTabs(item, tc, nom);
    tc->str_1 = _url;
    tc->str_2 = _url_header;
    tc->str_3 = _apikey_header;
    tc->OnClick = procedure_verify_access;
    tc->HitTest = false;

    addNumberedTabs(Reg, nom + u"-api-name-"_s, [&](int i) { API_Multi_APIKey_AddTTabItem(Reg, tc, i); });
    if (isMulti)
      addPlusMinusTabs(tc);
    connect(tc, &QTabWidget::currentChanged, tc, [this, tc] {
      try {
        API_Multi_APIKey_TabControlChange(tc);
      } catch (const Exception &e) {
        m_seams.showMessage(window(), e.message());
      }
    });
  });
}

QWidget *SettingsSections::API_Multi_APIKey_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc, int i) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  const QString n = QString::number(i);
  QWidget *page = addPage(tc, i, n);
  TSettingsFields::CrearCampText(Reg, page, prefixOf(tc) + u"-api-name-"_s + n, 16, 11, 100, u"Name"_s, {},
                                 false, 0, seams);
  return page;
}

void SettingsSections::API_Multi_APIKey_TabControlChange(QObject *Sender) {
  multiTabChange(Sender, u"-api-name-"_s, [this](TAPIRegistry &Reg, QTabWidget *tc, int i) {
    return API_Multi_APIKey_AddTTabItem(Reg, tc, i);
  });
}

void SettingsSections::API_Multi_APIKey_GetList(const QString &_nom, QComboBox *cbx) {
  accountNames(_nom, cbx);
}

// --- devices ---

void SettingsSections::API_Multi_IPPort(const QString &nom, const QString &descripcio, const QString &tipus,
                                        bool es_1_main) {
  addSection(nom, descripcio, 121, [&](TAPIRegistry &Reg, QFrame *item) {
    auto *tc = new QTabWidget(item);
    fillWithTabs(item, tc, nom);
    tc->setProperty(kHint, tipus); // kept for the "+" tab; never shown as a hint

    addNumberedTabs(Reg, nom + u"-api-ip-"_s,
                    [&](int i) { API_Multi_IPPort_AddTTabItem(Reg, tc, tipus, i, es_1_main && i == 1); });
    addPlusMinusTabs(tc);
    connect(tc, &QTabWidget::currentChanged, tc, [this, tc] {
      try {
        API_Multi_IPPort_TabControlChange(tc);
      } catch (const Exception &e) {
        m_seams.showMessage(window(), e.message());
      }
    });
  });
}

QWidget *SettingsSections::API_Multi_IPPort_AddTTabItem(TAPIRegistry &Reg, QTabWidget *tc,
                                                        const QString &tipus, int i, bool es_main) {
  const TFieldSeams seams = std::make_shared<const TAppSeams>(m_seams);
  const QString prefix = prefixOf(tc);
  const QString n = QString::number(i);
  QWidget *page = addPage(tc, i, es_main ? n + u" (Main Device)"_s : n);
  TSettingsFields::CrearCampText(Reg, page, prefix + u"-api-ip-"_s + n, 16, 11, 100, u"IP"_s, kDeviceAddress,
                                 false, 0, seams);
  TSettingsFields::CrearCampText(Reg, page, prefix + u"-api-port-"_s + n, 126, 11, 60, u"Port"_s, u"9922"_s,
                                 false, 0, seams);
  if (!tipus.isEmpty())
    TSettingsFields::CrearCampCombo(Reg, page, prefix + u"-api-type-"_s + n, 196, 11, 100, u"Type"_s, tipus,
                                    {}, seams);
  return page;
}

void SettingsSections::API_Multi_IPPort_TabControlChange(QObject *Sender) {
  multiTabChange(Sender, u"-api-ip-"_s, [this](TAPIRegistry &Reg, QTabWidget *tc, int i) {
    return API_Multi_IPPort_AddTTabItem(Reg, tc, tc->property(kHint).toString(), i, false);
  });
}
