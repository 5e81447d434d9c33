#include "app/main/SessionFolder.h"

#include <QDir>

namespace startup {

// The user's own temporary folder: the lock lives where only that user writes.
QString sessionFolder() { return QDir::tempPath(); }

} // namespace startup
