#pragma once

#include <QString>

#include <functional>

class QDialog;

// What the update check asks of the outside: the update service and the modal dialog.
struct TUpgradeSeams {
  // The update service's version query (TDM_apiPelmarKeepAlive::UltimaVersio). Empty when the build
  // has no update service: the start-up check is then skipped.
  std::function<bool(const QString &aplicacio, QString &version, QString &actualitzacio)> ultimaVersio;
  // Shows the upgrade dialog modally and returns its result; empty: QDialog::exec. A test's version
  // answers without blocking.
  std::function<int(QDialog &dialog)> runDialog;
};
