#include "app/bottombar/AppBottomPanel.h"

#include "app/bottombar/LinkStateIndicator.h"
#include "app/common/AppIcons.h"
#include "app/common/ClickableImage.h"
#include "app/viewercore/HelpLink.h"
#include "settings/APIRegistry.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"
#include "json/JsonValue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 20;

TClickableImage *pageIcon(TAppIcon kind, const QString &name, QWidget *parent) {
  auto *icon = new TClickableImage(appIcon(kind, kIconSize), parent);
  icon->setObjectName(name);
  return icon;
}

QToolButton *refreshButton(const QString &name, QWidget *parent) {
  auto *button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true); // speed-button look
  button->setFixedSize(kIconSize + 4, kIconSize + 4);
  // The picture is a child that lets the clicks through to the button.
  auto *image = new QLabel(button);
  image->setObjectName(u"imgRefresh_"_s + name.right(1));
  image->setPixmap(appIcon(TAppIcon::Refresh, kIconSize));
  image->setGeometry(2, 2, kIconSize, kIconSize);
  image->setAttribute(Qt::WA_TransparentForMouseEvents);
  return button;
}

// Top and bottom margins inside the 36-high bar, left margin 3 before each control.
void addWithMargins(QHBoxLayout *row, QWidget *control, int top, int bottom) {
  auto *cell = new QVBoxLayout;
  cell->setContentsMargins(3, top, 0, bottom);
  cell->addWidget(control, 0, Qt::AlignVCenter);
  row->addLayout(cell);
}

} // namespace

TFAppBottomPanel::TFAppBottomPanel(std::function<void(const QUrl &)> openUrl, QWidget *parent)
    : QFrame(parent), m_openUrl(std::move(openUrl)) {
  setObjectName(u"FAppBottomPanel"_s);
  setFixedHeight(36);

  Btn_AccesAplicacio = new QPushButton(u">> Aplicacio >>"_s, this);
  Btn_AccesAplicacio->setObjectName(u"Btn_AccesAplicacio"_s);
  imgConfig = pageIcon(TAppIcon::Gear, u"imgConfig"_s, this);
  imgSettings = pageIcon(TAppIcon::Devices, u"imgSettings"_s, this);
  imgTest = pageIcon(TAppIcon::Test, u"imgTest"_s, this);
  imgUserIdChange = pageIcon(TAppIcon::Change, u"imgUserIdChange"_s, this);
  imgAplicacio = pageIcon(TAppIcon::Viewer, u"imgAplicacio"_s, this);
  btnRefresh_A = refreshButton(u"btnRefresh_A"_s, this);
  btnRefresh_B = refreshButton(u"btnRefresh_B"_s, this);

  CB_Language = new QComboBox(this);
  CB_Language->setObjectName(u"CB_Language"_s);
  CB_Language->addItems({u"CAT"_s, u"ENG"_s, u"ESP"_s});
  CB_Language->setCurrentIndex(0);
  CB_Language->setToolTip(u"Selected Language"_s);

  imgLinkState = new LinkStateIndicator(this);
  imgHelp = pageIcon(TAppIcon::Help, u"imgHelp"_s, this);
  imgHelp->setToolTip(u"Press \"right mouse button\" to Display the Help List"_s);
  PUpMnu_help = new QMenu(this);
  PUpMnu_help->setObjectName(u"PUpMnu_help"_s);
  imgHelp->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(imgHelp, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { PUpMnu_help->popup(imgHelp->mapToGlobal(at)); });
  connect(PUpMnu_help, &QMenu::triggered, this, &TFAppBottomPanel::MenuItemHelpClick);

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 3, 0);
  row->setSpacing(0);
  addWithMargins(row, Btn_AccesAplicacio, 7, 7);
  for (QWidget *icon : {imgConfig, imgSettings, imgTest, imgUserIdChange, imgAplicacio})
    addWithMargins(row, icon, 8, 8);
  addWithMargins(row, btnRefresh_A, 8, 8);
  addWithMargins(row, btnRefresh_B, 8, 8);
  row->addStretch(1);
  addWithMargins(row, CB_Language, 7, 7);
  addWithMargins(row, imgLinkState, 8, 9);
  addWithMargins(row, imgHelp, 8, 9);
}

void TFAppBottomPanel::Inicialitzar(QTabWidget *_tc, QWidget *_ti_config, QWidget *_ti_settings,
                                    QWidget *_ti_test, QWidget *_ti_user_id_change, QWidget *_ti_aplicacio,
                                    TFHelp _help) {
  TC = _tc;
  TI_config = _ti_config;
  TI_settings = _ti_settings;
  TI_test = _ti_test;
  TI_user_id_change = _ti_user_id_change;
  TI_aplicacio = _ti_aplicacio;
  connect(TC, &QTabWidget::currentChanged, this, &TFAppBottomPanel::TCChange);

  for (QWidget *hidden : std::initializer_list<QWidget *>{imgConfig, imgSettings, imgTest, imgUserIdChange,
                                                          imgAplicacio, btnRefresh_A, btnRefresh_B})
    hidden->hide();

  if (_help == TFHelp::helpMultiLanguage) {
    CB_Language->show();
    imgHelp->show();
    QString language;
    try {
      language = readSetting(SettingsNames::Language);
    } catch (const Exception &) {
      // an unreadable store selects the default, like an absent value
    }
    const int index = CB_Language->findText(language);
    CB_Language->setCurrentIndex(index >= 0 ? index : CB_Language->findText(u"ENG"_s));
    connect(CB_Language, &QComboBox::currentIndexChanged, this, &TFAppBottomPanel::CB_LanguageChange);
  } else {
    CB_Language->hide();
    CB_Language->setCurrentIndex(-1);
    imgHelp->show();
  }

  BuildHelpMenu();
}

QString TFAppBottomPanel::readSetting(const QString &name) const {
  return m_settings ? m_settings->string(name)
                    : TAPIRegistry::GetString(AppIdentity().AppSettingsFolder, name);
}

void TFAppBottomPanel::BuildHelpMenu() {
  std::optional<json::Value> help;
  try {
    const QString text = readSetting(SettingsNames::Help);
    help = json::Value::parse(text);
  } catch (const Exception &) {
    // absent, empty or not JSON: no help
  }
  if (!help || !help->isArray()) {
    CB_Language->hide();
    imgHelp->hide();
    return;
  }
  const QString language = CB_Language->currentText();
  const QString nameKey = u"name_"_s + language;
  const QString urlKey = u"url_"_s + language;
  for (const json::Value &entry : help->elements()) {
    const std::optional<json::Value> name = entry.member(QStringView(nameKey));
    const std::optional<json::Value> link = entry.member(QStringView(urlKey));
    if (!name || !link)
      continue;
    auto *item = new QAction(name->text(), this);
    item->setData(link->text());
    PUpMnu_help->addAction(item);
  }
}

void TFAppBottomPanel::AddRefresh(QAbstractButton *_btnRefresh, QWidget *_visibleOnTabItem,
                                  const QString &_hint) {
  m_refreshPages[_btnRefresh] = _visibleOnTabItem;
  if (!_hint.isEmpty())
    _btnRefresh->setToolTip(_hint);
}

int TFAppBottomPanel::pageIndex(QWidget *page) const { return page ? TC->indexOf(page) : -1; }

void TFAppBottomPanel::TCChange(int current) {
  const int config = pageIndex(TI_config);
  Btn_AccesAplicacio->setVisible(current == config);
  imgConfig->setVisible(current != config);
  imgConfig->setEnabled(current == pageIndex(TI_settings));

  const std::pair<TClickableImage *, QWidget *> pages[] = {{imgSettings, TI_settings},
                                                           {imgTest, TI_test},
                                                           {imgUserIdChange, TI_user_id_change},
                                                           {imgAplicacio, TI_aplicacio}};
  for (const auto &[icon, page] : pages) {
    if (!page)
      continue;
    icon->setVisible(current != config);
    icon->setEnabled(current != pageIndex(page));
  }

  for (QAbstractButton *button :
       {static_cast<QAbstractButton *>(btnRefresh_A), static_cast<QAbstractButton *>(btnRefresh_B)}) {
    const auto tied = m_refreshPages.find(button);
    if (tied != m_refreshPages.end())
      button->setVisible(current == pageIndex(tied->second));
  }

  for (TClickableImage *icon : {imgConfig, imgSettings, imgTest, imgUserIdChange, imgAplicacio})
    icon->setOpacity(icon->isEnabled() ? 1.0 : 0.4);
}

void TFAppBottomPanel::markViewer(bool marked) {
  m_viewerMarked = marked;
  imgAplicacio->setMarked(marked);
  if (!marked) {
    Btn_AccesAplicacio->setIcon(QIcon());
    return;
  }
  QPixmap dot(10, 10);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(QColor(0xd0, 0x30, 0x30)); // the mark's red, as on the viewer icon
  painter.drawEllipse(QRectF(0.5, 0.5, 9, 9));
  painter.end();
  Btn_AccesAplicacio->setIcon(QIcon(dot));
}

void TFAppBottomPanel::CB_LanguageChange() {
  try {
    if (m_settings)
      m_settings->setString(SettingsNames::Language, CB_Language->currentText());
    else
      TAPIRegistry::SetString(AppIdentity().AppSettingsFolder, SettingsNames::Language,
                              CB_Language->currentText());
  } catch (const Exception &) {
    // the choice then lasts for this run only
  }
}

void TFAppBottomPanel::MenuItemHelpClick(QAction *item) { m_openUrl(helpLinkUrl(item->data().toString())); }
