#include "app/upgrade/NewVersion.h"

#include "app/common/AppSeams.h"
#include "app/servicepanel/ServicePanelWidgets.h"
#include "app/viewercore/UpgradeChoice.h"
#include "core/Exception.h"
#include "settings/AppIdentity.h"
#include "update/ReleaseText.h"
#include "update/apiNetEncoding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSide = 520;
constexpr int kBarHeight = 34;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 22;
constexpr int kButtonShift = 45; // half of each button's 90 margin towards the other
constexpr int kButtonPadding = 16;

QString decodedOrAsItCame(const QString &text) {
  try {
    return TAPINetEncoding::URLDecode(text);
  } catch (const Exception &) {
    return text;
  }
}

} // namespace

TFNewVersion::TFNewVersion(QWidget *owner, std::function<bool(const QUrl &)> openUrl)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_openUrl(std::move(openUrl)) {
  setObjectName(u"FNewVersion"_s);
  setWindowTitle(u"New Version"_s);
  setFixedSize(kSide, kSide);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  M_NewVersion = new QPlainTextEdit(this);
  M_NewVersion->setObjectName(u"M_NewVersion"_s);
  M_NewVersion->setReadOnly(true);
  M_NewVersion->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  M_NewVersion->setTabChangesFocus(true); // Tab goes on to the buttons
  auto *memoBox = new QVBoxLayout;
  memoBox->setContentsMargins(5, 5, 5, 5);
  memoBox->addWidget(M_NewVersion);
  layout->addLayout(memoBox, 1);

  Rectangle1 = new QFrame(this);
  Rectangle1->setObjectName(u"Rectangle1"_s);
  Rectangle1->setFixedHeight(kBarHeight);
  Rectangle1->setFrameShape(QFrame::NoFrame);
  layout->addWidget(Rectangle1);
  btnOk = new QPushButton(u"Yes"_s, Rectangle1);
  btnOk->setObjectName(u"btnOk"_s);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(u"Cancel"_s, Rectangle1);
  btnCancel->setObjectName(u"btnCancel"_s);
  placeButtons();
  connect(btnOk, &QPushButton::clicked, this, [this] {
    btnOkClick();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  AIndicator_ActualitzarServei = new TActivityIndicator(this);
  AIndicator_ActualitzarServei->setObjectName(u"AIndicator_ActualitzarServei"_s);
  AIndicator_ActualitzarServei->setGeometry(196, 482, 38, 38);
  AIndicator_ActualitzarServei->hide();
}

void TFNewVersion::placeButtons() {
  // The design's places for "Yes" and "Cancel", widened for a longer text; one button sits centred.
  const int centre = kSide / 2;
  const int top = (kBarHeight - kButtonHeight) / 2;
  const auto width = [](const QPushButton *button) {
    return std::max(kButtonWidth, button->fontMetrics().horizontalAdvance(button->text()) + kButtonPadding);
  };
  const int okWidth = width(btnOk);
  const int cancelWidth = width(btnCancel);
  if (btnOk->isHidden()) {
    btnCancel->setGeometry(centre - cancelWidth / 2, top, cancelWidth, kButtonHeight);
    return;
  }
  // Each button keeps its centre unless the two would meet.
  const int gap = 10;
  const int okCentre = std::min(centre - kButtonShift, centre - gap / 2 - okWidth / 2);
  const int cancelCentre = std::max(centre + kButtonShift, centre + gap / 2 + cancelWidth / 2);
  btnOk->setGeometry(okCentre - okWidth / 2, top, okWidth, kButtonHeight);
  btnCancel->setGeometry(cancelCentre - cancelWidth / 2, top, cancelWidth, kButtonHeight);
}

void TFNewVersion::showChoice(const QString &shown) {
  M_NewVersion->setPlainText(shown);
  const UpgradeChoice choice = upgradeChoice(shown);
  btnOk->setVisible(choice.offersUpgrade);
  btnOk->setText(choice.accept);
  btnCancel->setText(choice.reject);
  btnOk->setDefault(choice.offersUpgrade);
  btnCancel->setDefault(!choice.offersUpgrade);
  placeButtons();
}

bool TFNewVersion::Execute(QWidget *_Owner, const QString &_new_version, const QString &_info_upgrade,
                           TBeforeNewVersionStopService _bnvStopService, const QString &_language,
                           const TAppSeams &seams) {
  const std::unique_ptr<TFNewVersion> dialog(new TFNewVersion(_Owner, seams.openUrl));
  const QString language = _language.isEmpty() ? u"ENG"_s : _language;
  const QString text =
      decodedOrAsItCame(_info_upgrade.isEmpty() ? update::DefaultReleaseText() : _info_upgrade);
  dialog->setWindowTitle(AppIdentity().AppTitle + u" ("_s + AppIdentity().AppVersion +
                         u") -> New Version: "_s + _new_version);
  dialog->bnvStopService = std::move(_bnvStopService);
  const QString shown =
      update::FormatText(update::JoinLines(update::FilterLanguage(update::TextLines(text), language)),
                         {_new_version, AppIdentity().AppTitle});
  dialog->showChoice(shown);

  if (_Owner) {
    const QRect main = _Owner->window()->frameGeometry();
    dialog->move(main.center() - QPoint(kSide / 2, kSide / 2));
  }
  QCoreApplication::processEvents();
  const int result = seams.upgrade.runDialog ? seams.upgrade.runDialog(*dialog) : dialog->exec();
  if (result != QDialog::Accepted)
    return false;
  if (dialog->m_notOpened) {
    // Nothing could show the page (no web browser, say): the program stays, with the address to copy.
    if (seams.showMessage)
      seams.showMessage(_Owner, downloadNotOpenedText(*dialog->m_notOpened));
    return false;
  }
  return true;
}

bool TFNewVersion::event(QEvent *event) {
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::WindowActivate)
    FormActivate();
  return handled;
}

void TFNewVersion::FormActivate() {
  M_NewVersion->setFocus();
  M_NewVersion->moveCursor(QTextCursor::End);
}

void TFNewVersion::btnOkClick() {
  // An address without its closing bracket opens nothing.
  const std::optional<QString> address = update::DownloadAddress(M_NewVersion->toPlainText());
  if (!address || !m_openUrl)
    return;
  const QUrl link(*address, QUrl::StrictMode);
  if (!link.isValid() || !m_openUrl(link))
    m_notOpened = *address;
}
