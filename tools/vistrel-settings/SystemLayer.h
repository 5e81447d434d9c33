#pragma once

#include "vistrel-settings/SettingValue.h"

#include "settings/SystemSettings.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The system-wide settings as the tool shows and writes them: read once, at the tool's start.
class SystemLayer {
public:
  SystemLayer();

  std::optional<StoredValue> value(const QString &name) const; // nullopt: not there
  bool isLocked(const QString &name) const;
  QStringList names() const; // its values, in its order
  // The file or key read; where it was looked for when there is none.
  QString where() const { return m_where; }
  bool exists() const { return m_exists; }
  QString failure() const { return m_failure; } // why it could not be read; empty when it could

  // What a write of name to the user's store means while it is locked, or empty when it is not.
  QString lockWarning(const QString &name) const;

private:
  TSystemSettings m_read;
  QSet<QString> m_locked;
  QString m_where;
  QString m_failure;
  bool m_exists = false;
};
