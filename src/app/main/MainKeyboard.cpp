// TFMain, keyboard: the pages' shortcuts (shown in their icons' tooltips), the help menu from the
// keyboard, and each page's default button. A shortcut does what its icon does, and only while the
// icon is there to be clicked: it never opens a way the bar does not offer.
#include "app/main/Main.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/common/ClickableImage.h"
#include "app/common/PageDefaultButton.h"
#include "app/config/AppConfig.h"

#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

bool clickable(const QWidget *control) { return control && control->isVisible() && control->isEnabled(); }

QString withKey(const QString &text, const QKeySequence &key) {
  return text + u" ("_s + key.toString(QKeySequence::NativeText) + u")"_s;
}

} // namespace

const QKeySequence TFMain::configKey{Qt::CTRL | Qt::Key_1};
const QKeySequence TFMain::devicesKey{Qt::CTRL | Qt::Key_2};
const QKeySequence TFMain::viewerKey{Qt::CTRL | Qt::Key_3};
const QKeySequence TFMain::helpKey{Qt::Key_F1};

void TFMain::bindKeyboard() {
  TFAppBottomPanel *bar = FAppBottomPanel;
  const auto shortcut = [this](const QKeySequence &key, const QString &name, std::function<void()> run) {
    auto *made = new QShortcut(key, this);
    made->setObjectName(name);
    made->setContext(Qt::WindowShortcut);
    connect(made, &QShortcut::activated, this, std::move(run));
  };
  // The configuration page's access button stands for the devices icon on that page.
  shortcut(configKey, u"keyConfig"_s, [bar] {
    if (clickable(bar->imgConfig))
      Q_EMIT bar->imgConfig->clicked();
  });
  shortcut(devicesKey, u"keyDevices"_s, [bar] {
    if (clickable(bar->imgSettings))
      Q_EMIT bar->imgSettings->clicked();
    else if (clickable(bar->Btn_AccesAplicacio))
      bar->Btn_AccesAplicacio->click();
  });
  shortcut(viewerKey, u"keyViewer"_s, [bar] {
    if (clickable(bar->imgAplicacio))
      Q_EMIT bar->imgAplicacio->clicked();
  });
  shortcut(helpKey, u"keyHelp"_s, [this] { showHelpMenu(); });
  // Enter or Space on the focused help icon opens its menu as the right button does.
  connect(bar->imgHelp, &TClickableImage::clicked, this, &TFMain::showHelpMenu);

  bar->imgConfig->setToolTip(withKey(u"Configuration"_s, configKey));
  bar->imgSettings->setToolTip(withKey(u"Devices"_s, devicesKey));
  bar->Btn_AccesAplicacio->setToolTip(withKey(u"Devices"_s, devicesKey));
  bar->imgAplicacio->setToolTip(withKey(u"Viewer"_s, viewerKey));
  bar->imgHelp->setToolTip(withKey(bar->imgHelp->toolTip(), helpKey));
  // Outside a dialog a push button takes Enter only when told to.
  bar->Btn_AccesAplicacio->setAutoDefault(true);

  // Enter on the configuration page runs the login test; on the device page it reloads the list.
  new PageDefaultButton(FAppConfig, FAppConfig->btn_try_api_login);
  new PageDefaultButton(TI_aplicacio, bar->btnRefresh_A);
  // Tab leaves the memo rather than typing into it, so the bar is reachable from the viewer.
  Memo1->setTabChangesFocus(true);
}

void TFMain::showHelpMenu() {
  TFAppBottomPanel *bar = FAppBottomPanel;
  if (!clickable(bar->imgHelp) || bar->PUpMnu_help->isEmpty())
    return;
  bar->PUpMnu_help->popup(bar->imgHelp->mapToGlobal(QPoint(0, 0)) -
                          QPoint(0, bar->PUpMnu_help->sizeHint().height()));
}
