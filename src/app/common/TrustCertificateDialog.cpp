#include "app/common/TrustCertificateDialog.h"

#include "app/viewercore/FingerprintLines.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The desktop's fixed-width font; a platform that names none gets the font matcher's monospace one.
QFont fixedFont() {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(system).fixedPitch())
    return system;
  QFont font(u"monospace"_s);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

} // namespace

const QString TrustCertificateDialog::fingerprintRow = u"SHA-256 fingerprint"_s;

TrustCertificateDialog::TrustCertificateDialog(const QString &question,
                                               const std::vector<std::pair<QString, QString>> &rows,
                                               QWidget *parent)
    : QDialog(parent) {
  setObjectName(u"TrustCertificateDialog"_s);
  setWindowTitle(u"Server certificate"_s);
  setModal(true);
  auto *layout = new QVBoxLayout(this);

  auto *text = new QLabel(question, this);
  text->setObjectName(u"L_question"_s);
  text->setWordWrap(true);
  layout->addWidget(text);

  auto *details = new QFormLayout;
  int i = 0;
  for (const auto &[name, value] : rows) {
    auto *shown = new QLabel(value, this);
    shown->setObjectName(u"L_value_%1"_s.arg(i++));
    // Selectable with the mouse for copying, but no Tab stop: the buttons are what Tab reaches.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (name != fingerprintRow) {
      shown->setWordWrap(true);
      details->addRow(name + u":"_s, shown);
      continue;
    }
    // Compared pair by pair with what the server's page or openssl prints: fixed-width, and broken
    // only between pairs.
    m_fingerprint = value;
    L_fingerprint = shown;
    L_fingerprint->setText(fingerprintLines(value).join(u'\n'));
    L_fingerprint->setFont(fixedFont());
    L_fingerprint->setWordWrap(false);
    btnCopyFingerprint = new QPushButton(u"Copy"_s, this);
    btnCopyFingerprint->setObjectName(u"btnCopyFingerprint"_s);
    btnCopyFingerprint->setToolTip(u"Copies the fingerprint as one line"_s);
    btnCopyFingerprint->setAutoDefault(false);
    connect(btnCopyFingerprint, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_fingerprint); });
    auto *block = new QHBoxLayout;
    block->addWidget(L_fingerprint);
    block->addWidget(btnCopyFingerprint, 0, Qt::AlignTop);
    block->addStretch(1);
    details->addRow(name + u":"_s, block);
  }
  layout->addLayout(details);

  auto *buttons = new QDialogButtonBox(this);
  btnTrust = buttons->addButton(u"Trust this server's certificate"_s, QDialogButtonBox::AcceptRole);
  btnTrust->setObjectName(u"btnTrust"_s);
  btnTrust->setAutoDefault(false);
  btnCancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(u"btnCancel"_s);
  btnCancel->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}
