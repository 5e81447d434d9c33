#pragma once

#include "vistrel-server/Invocation.h"

// One function per command; each returns the exit code. Failures are raised as Exception (exit 1)
// or UsageError (exit 2). The files: DeviceCommands.cpp, UserCommands.cpp, CardGroupCommands.cpp,
// EventCommands.cpp, CatalogueCommands.cpp (doors, event types, Wiegand formats).
namespace cli {

int runDevicesList(Invocation &invocation);
int runDevicesGet(Invocation &invocation);
int runDevicesSet(Invocation &invocation);

int runUsersList(Invocation &invocation);
int runUsersSearch(Invocation &invocation);
int runUsersGet(Invocation &invocation);
int runUsersAdd(Invocation &invocation);
int runUsersUpdate(Invocation &invocation);
int runUsersDelete(Invocation &invocation);

int runCardsList(Invocation &invocation);
int runCardsAdd(Invocation &invocation);
int runGroupsList(Invocation &invocation);
int runGroupsSearch(Invocation &invocation);
int runGroupsAdd(Invocation &invocation);

int runEventsSearch(Invocation &invocation);
int runEventsExport(Invocation &invocation);

int runDoorsList(Invocation &invocation);
int runDoorsOpen(Invocation &invocation);
int runEventTypes(Invocation &invocation);
int runWiegandFormats(Invocation &invocation);

// Options that several commands share.
inline const QString kLimit = QStringLiteral("--limit");
inline const QString kPageSize = QStringLiteral("--page-size");
// The most rows a listing prints unless --limit says otherwise, and the largest --limit.
inline constexpr qint64 kDefaultLimit = 10000;
inline constexpr qint64 kMaxLimit = 100'000'000;

} // namespace cli
