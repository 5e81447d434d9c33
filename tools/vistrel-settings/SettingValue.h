#pragma once

#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"
#include "json/JsonValue.h"

#include <QString>

#include <optional>

// A value as the store holds it: the kind it was written with and its content.
struct StoredValue {
  QString name;
  TRegDataType type = TRegDataType::rdUnknown;
  QString text;   // when rdString
  int number = 0; // when rdInteger
};

// nullopt when the store holds no value of that name.
std::optional<StoredValue> readStored(TAPIRegistry &store, const QString &name);

// A value checked against the program's table of names and kinds, ready to be written.
struct NewValue {
  QString name;
  SettingsNames::Kind kind = SettingsNames::Kind::String;
  QString text;   // a string's characters
  int number = 0; // an integer, or a Boolean as 1 or 0
};

QString kindWord(SettingsNames::Kind kind); // "string", "integer", "Boolean"
QString storedKindWord(TRegDataType type);  // "string", "integer", "other"

// The table's entry for a name; raises "\"NAME\" is not a value the program knows" for any other.
const SettingsNames::Entry &knownEntry(const QString &name);

// Whether the value is stored with the kind the program reads it as.
bool storedAs(const StoredValue &value, SettingsNames::Kind kind);

// From a command-line text: strings as given, integers in decimal, Booleans 1 or 0. Raises with the
// reason for an unknown name, a text of the wrong kind, a port outside 1-65535, or the password
// (which only set-password writes, encoded).
NewValue valueFromText(const QString &name, const QString &text);
// From an exported member: a JSON string, an integer, true/false (or 1/0) by the table's kind; the
// password as its encoded text. Raises with the reason, as for a text.
NewValue valueFromJson(const QString &name, const json::Value &value);

// What a write tells: "stored NAME = VALUE", strings in double quotes, the password only as encoded.
QString storedLine(const NewValue &value);

void writeValue(TAPIRegistry &store, const NewValue &value);
// Puts back what readStored found (nullopt: removes the value).
void restoreValue(TAPIRegistry &store, const QString &name, const std::optional<StoredValue> &before);
