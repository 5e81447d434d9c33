#pragma once

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QPushButton;

// Asks whether to trust a server's certificate that could not be verified (or that changed since it
// was trusted): the question, then one row per detail (subject, issuer, dates, failed checks,
// fingerprint). Accepted means "Trust this server's certificate"; Cancel is the default button, so
// Enter never trusts by accident.
class TrustCertificateDialog : public QDialog {
  Q_OBJECT
public:
  TrustCertificateDialog(const QString &question, const std::vector<std::pair<QString, QString>> &rows,
                         QWidget *parent);

  QPushButton *btnTrust;
  QPushButton *btnCancel;
};
