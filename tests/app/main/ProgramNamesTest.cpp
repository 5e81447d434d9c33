// The names a dock matches the window with its menu entry by: the entry's StartupWMClass is the
// window's class, and the application carries the entry's name.
#include "app/main/ProgramNames.h"

#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ProgramNames, TheMenuEntryNamesTheWindowsClassAndTheApplicationTheEntry) {
  QFile entry(QStringLiteral(VISTREL_DESKTOP_ENTRY));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
  EXPECT_TRUE(lines.contains(u"StartupWMClass="_s + startup::programWindowClass()));

  const QString oldName = QCoreApplication::applicationName();
  startup::nameProgram();
  // X11's WM_CLASS is the application's name; Wayland's app id the entry's name.
  EXPECT_EQ(QCoreApplication::applicationName(), startup::programWindowClass());
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(VISTREL_ENTRY_ID));
  QCoreApplication::setApplicationName(oldName);
  QGuiApplication::setDesktopFileName(QString());
}
