#include "AppSeams.h"

#include <QDesktopServices>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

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
  seams.now = [] { return QDateTime::currentDateTime(); };
  return seams;
}
