#include "app/main/ProgramNames.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

// The class follows the application's name, not the file the program was started from.
QString startup::programWindowClass() { return u"vistrel"_s; }

QString startup::programDesktopFileName() { return QStringLiteral(VISTREL_APP_ID); }

void startup::nameProgram() {
  QCoreApplication::setApplicationName(programWindowClass());
  QGuiApplication::setDesktopFileName(programDesktopFileName());
}
