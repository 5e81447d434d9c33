#include "app/common/AppSeams.h"

#include "app/common/TrustCertificateDialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkInterface>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The first IPv4 address of a working interface other than the loopback one, else the loopback.
QString firstLocalAddress() {
  const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface &interface : interfaces) {
    const auto flags = interface.flags();
    if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
      continue;
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
      const QHostAddress address = entry.ip();
      if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
        return address.toString();
    }
  }
  return QStringLiteral("127.0.0.1");
}

// "All Files|*.*" as the file dialog writes it: "All Files (*)". "*.*" becomes "*" so that files
// without a dot show too.
QString dialogFilter(const QString &filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts.at(i + 1);
    pattern.replace(u"*.*"_s, u"*"_s);
    pattern.replace(u';', u' ');
    filters.append(parts.at(i) + u" ("_s + pattern + u")"_s);
  }
  return filters.join(u";;"_s);
}

} // namespace

TAppSeams TAppSeams::system() {
  TAppSeams seams;
  seams.showMessage = [](QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, parent);
    // An address or an error's words can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
  };
  seams.openUrl = [](const QUrl &link) { return QDesktopServices::openUrl(link); };
  seams.endProcess = [](int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
  };
  seams.localAddress = firstLocalAddress;
  seams.now = [] { return QDateTime::currentDateTime(); };
  seams.openFile = [](QWidget *parent, const QString &filter, const QString &folder,
                      const QString &fileName) {
    return QFileDialog::getOpenFileName(parent, {}, QDir(folder).filePath(fileName), dialogFilter(filter));
  };
  seams.selectDirectory = [](QWidget *parent, const QString &title, const QString &start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
  };
  seams.trustCertificate = [](QWidget *parent, const QString &question,
                              const std::vector<std::pair<QString, QString>> &rows) {
    TrustCertificateDialog dialog(question, rows, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  return seams;
}
