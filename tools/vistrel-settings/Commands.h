#pragma once

#include <QStringList>

// One function per command; each takes the arguments after its name and returns the exit code.
// Failures are raised as Exception (exit 1) or UsageError (exit 2).
int runList(const QStringList &arguments);
int runGet(const QStringList &arguments);
int runSet(const QStringList &arguments);
int runUnset(const QStringList &arguments);
int runSetPassword(const QStringList &arguments);
int runPunches(const QStringList &arguments);
int runAlarms(const QStringList &arguments);
int runExport(const QStringList &arguments);
int runImport(const QStringList &arguments);
int runAutostart(const QStringList &arguments);
