#include "AppSeams.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkInterface>

#include <cstdio>
#include <cstdlib>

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

} // namespace

TAppSeams TAppSeams::system() {
  TAppSeams seams;
  seams.showMessage = [](QWidget *parent, const QString &text) {
    QMessageBox::information(parent, {}, text);
  };
  seams.openUrl = [](const QUrl &link) { QDesktopServices::openUrl(link); };
  seams.endProcess = [](int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
  };
  seams.localAddress = firstLocalAddress;
  seams.now = [] { return QDateTime::currentDateTime(); };
  return seams;
}
