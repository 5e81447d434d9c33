#include "update/UpdateBuildSettings.h"

namespace update {

QString BuildServiceUrl() { return QStringLiteral(VISTREL_UPDATE_URL); }

QString BuildServicePassword() { return QStringLiteral(VISTREL_UPDATE_PASSWORD); }

} // namespace update
