#include "app/main/SessionFolder.h"

#include <QStandardPaths>

namespace startup {

// $XDG_RUNTIME_DIR: one per user and session, owner-only (Qt makes /tmp/runtime-<user> without it).
QString sessionFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }

} // namespace startup
