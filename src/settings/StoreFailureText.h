#pragma once

#include <QString>

// The message box text when the program cannot open its settings store at start-up: the store's own
// advice followed by reason (the error's message). One text per store, chosen with it in CMake.
QString storeFailureText(const QString &appTitle, const QString &reason);
