#include "app/common/TrustCertificateDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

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
    // The fingerprint is compared with the server's own page: it can be selected and copied.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setWordWrap(true);
    details->addRow(name + u":"_s, shown);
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
