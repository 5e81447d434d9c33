#include "app/upgrade/NewVersion.h"

#include "app/common/AppSeams.h"
#include "app/servicepanel/ServicePanelWidgets.h"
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

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSide = 520;
constexpr int kBarHeight = 34;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 22;
constexpr int kButtonShift = 45; // half of each button's 90 margin towards the other

QString decodedOrAsItCame(const QString &text) {
  try {
    return TAPINetEncoding::URLDecode(text);
  } catch (const Exception &) {
    return text;
  }
}

} // namespace

TFNewVersion::TFNewVersion(QWidget *owner, std::function<void(const QUrl &)> openUrl)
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
  auto *memoBox = new QVBoxLayout;
  memoBox->setContentsMargins(5, 5, 5, 5);
  memoBox->addWidget(M_NewVersion);
  layout->addLayout(memoBox, 1);

  Rectangle1 = new QFrame(this);
  Rectangle1->setObjectName(u"Rectangle1"_s);
  Rectangle1->setFixedHeight(kBarHeight);
  Rectangle1->setFrameShape(QFrame::NoFrame);
  layout->addWidget(Rectangle1);
  const int centre = kSide / 2;
  const int top = (kBarHeight - kButtonHeight) / 2;
  btnOk = new QPushButton(u"Yes"_s, Rectangle1);
  btnOk->setObjectName(u"btnOk"_s);
  btnOk->setGeometry(centre - kButtonShift - kButtonWidth / 2, top, kButtonWidth, kButtonHeight);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(u"Cancel"_s, Rectangle1);
  btnCancel->setObjectName(u"btnCancel"_s);
  btnCancel->setGeometry(centre + kButtonShift - kButtonWidth / 2, top, kButtonWidth, kButtonHeight);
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
  dialog->M_NewVersion->setPlainText(shown);

  if (_Owner) {
    const QRect main = _Owner->window()->frameGeometry();
    dialog->move(main.center() - QPoint(kSide / 2, kSide / 2));
  }
  QCoreApplication::processEvents();
  const int result = seams.upgrade.runDialog ? seams.upgrade.runDialog(*dialog) : dialog->exec();
  return result == QDialog::Accepted;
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
  if (link.isValid())
    m_openUrl(link);
}
