#pragma once

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QLabel;
class QPushButton;

// Asks whether to trust a server's certificate that could not be verified (or that changed since it
// was trusted): the question, then one row per detail (subject, issuer, dates, failed checks,
// fingerprint). The fingerprint row is a monospace block of two lines of 16 pairs, never broken
// inside a pair, with a button that copies it as one line. Accepted means "Trust this server's
// certificate"; Cancel is the default button, so Enter never trusts by accident.
class TrustCertificateDialog : public QDialog {
  Q_OBJECT
public:
  static const QString fingerprintRow; // the row's label: "SHA-256 fingerprint"

  TrustCertificateDialog(const QString &question, const std::vector<std::pair<QString, QString>> &rows,
                         QWidget *parent);

  QLabel *L_fingerprint = nullptr;           // null without a fingerprint row
  QPushButton *btnCopyFingerprint = nullptr; // copies the fingerprint to the clipboard
  QPushButton *btnTrust;
  QPushButton *btnCancel;

private:
  QString m_fingerprint;
};
