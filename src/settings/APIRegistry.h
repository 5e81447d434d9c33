#pragma once

#include "settings/AppIdentity.h"
#include "settings/SettingsBackend.h"

#include <QString>
#include <QStringList>

#include <memory>

// The kind a value is stored with; rdUnknown for an absent value or one of a kind the program never
// writes (a registry value other than text or a 32-bit integer, a JSON value other than a string or a
// 32-bit integer).
enum class TRegDataType { rdUnknown, rdString, rdInteger };

// The program's settings folder, HKEY_CURRENT_USER\SYSTEM\CurrentControlSet\Services\<folder> on
// Windows and a per-user file elsewhere. An instance holds the folder open for one use; the class
// functions open, do one thing and release. Every failure is raised as Exception.
class TAPIRegistry {
public:
  // Opens the folder, creating it when CanCreate. Raises
  // "Error opening \SYSTEM\CurrentControlSet\Services\" + carpeta, then in parentheses the key's
  // or the file's full name and the system's reason.
  TAPIRegistry(const QString &carpeta, bool CanCreate);
  ~TAPIRegistry();
  TAPIRegistry(const TAPIRegistry &) = delete;
  TAPIRegistry &operator=(const TAPIRegistry &) = delete;

  QString ReadString(const QString &Name); // empty when absent
  void WriteString(const QString &Name, const QString &Value);
  int ReadInteger(const QString &Name); // raises when absent or of another kind
  void WriteInteger(const QString &Name, int Value);
  bool ReadBool(const QString &Name); // an integer, true when not 0; raises like ReadInteger
  void WriteBool(const QString &Name, bool Value);
  bool DeleteValue(const QString &Name); // false when there was nothing to delete
  bool ValueExists(const QString &Name);
  QStringList GetValueNames(); // every value of the folder, in the store's order
  TRegDataType GetDataType(const QString &Name);
  void CloseKey(); // further operations raise

  static QString GetString(const QString &carpeta, const QString &Name);
  static void SetString(const QString &carpeta, const QString &Name, const QString &Value);
  // Raises "\"<Name>\" integer don't exists." when the value is absent or not an integer.
  static int GetInteger(const QString &carpeta, const QString &Name);
  static void SetInteger(const QString &carpeta, const QString &Name, int Value);
  static bool GetBool(const QString &carpeta, const QString &Name); // false on any failure
  static bool GetBoolExcept(const QString &carpeta, const QString &Name);
  static void SetBool(const QString &carpeta, const QString &Name, bool Value);
  static void DelValue(const QString &carpeta, const QString &Name);

  // Backslashes doubled, then double quotes preceded by a backslash.
  static QString AddJSONEscapeCodes(const QString &Name);

private:
  TSettingsBackend &open(const QString &Name, bool writing);

  std::unique_ptr<TSettingsBackend> m_backend;
};
