#include "autostart/Autostart.h"

#include "autostart/DesktopEntry.h"
#include "core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// $XDG_CONFIG_HOME/autostart/<the menu entry's name>: a session starts what this folder lists.
QString entryPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/"_s +
         QStringLiteral(VISTREL_APP_ID) + u".desktop"_s;
}

} // namespace

namespace autostart {

QString location() { return entryPath(); }

bool isOn() {
  QFile file(entryPath());
  if (!file.open(QIODevice::ReadOnly))
    return false;
  // An entry that an administrator switched off by hand stays off.
  const QByteArray text = file.readAll();
  return !text.contains("\nHidden=true") && !text.contains("\nX-GNOME-Autostart-enabled=false");
}

void turnOn(const QString &program) {
  const QString path = entryPath();
  if (!QDir().mkpath(QFileInfo(path).path()))
    throw Exception(u"Cannot create the folder "_s + QFileInfo(path).path());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(desktopEntryText(program).toUtf8()) < 0 ||
      !file.commit())
    throw Exception(u"Cannot write "_s + path + u": "_s + file.errorString());
}

void turnOff() {
  QFile file(entryPath());
  if (file.exists() && !file.remove())
    throw Exception(u"Cannot remove "_s + file.fileName() + u": "_s + file.errorString());
}

QString programBesideThisOne() { return QCoreApplication::applicationDirPath() + u"/vistrel"_s; }

} // namespace autostart
