#pragma once

#include <QByteArray>
#include <QString>

// The folder every store test uses, and its file under the test's XDG_CONFIG_HOME.
inline const QString kTestFolder = QStringLiteral("BS2_Vistrel");
QString settingsFilePath();
// The system-wide folders of the test's $XDG_CONFIG_DIRS, in its order, and the file in each.
QString systemSettingsDir(int index);
QString systemSettingsPath(int index);

QByteArray readAllBytes(const QString &path);
void writeAllBytes(const QString &path, const QByteArray &bytes);

// The test executable itself, for starting writer processes.
QString testExecutable();

// Writer mode of the executable: "--writer <prefix> <count>" writes <prefix>0 .. <prefix><count-1>.
int runWriter(const QString &prefix, int count);

// Lock-holder mode: "--hold-lock <lock file>" takes the lock, prints "locked", and releases it when a
// line arrives on its input.
int runLockHolder(const QString &lockPath);
