#pragma once

#include "vistrel-settings/SettingValue.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

// The whole store as one JSON object, one member per value in the store's order: strings as JSON
// strings, integers as numbers, Booleans as true or false, the password as its encoded text.
namespace storejson {

// Values the program does not know, or stored with another kind than it reads, are left out and
// named in `skipped` with the reason. Without `withDesk` the values that belong to this one desk
// (SettingsNames::belongsToOneDesk) are left out too and named in `deskOwn`.
QByteArray exportStore(TAPIRegistry &store, QStringList &skipped, bool withDesk, QStringList &deskOwn);

// The store as a system-wide file for every desk's users (SystemSettings.h): Booleans as 1 or 0, as
// the store holds them, and `locked` as the list of locked names when not empty. Left out, each
// named in `skipped`: what belongs to one desk (the window's geometry, the server version it saw),
// and the password, which a file every user can read must not hold.
QByteArray exportSystem(TAPIRegistry &store, const QStringList &locked, QStringList &skipped);

// Every member checked, none written; a fault in any of them is added to `faults` (one line each,
// naming the member) and the result is then empty.
std::vector<NewValue> parseImport(const QByteArray &bytes, QStringList &faults);

} // namespace storejson
