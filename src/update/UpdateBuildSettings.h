#pragma once

#include <QString>

// The update service this build talks to, fixed when it is built (VISTREL_UPDATE_URL and
// VISTREL_UPDATE_PASSWORD). An empty URL means the build has no update service.
namespace update {

QString BuildServiceUrl();
QString BuildServicePassword(); // never to be logged or shown
inline bool BuildHasService() { return !BuildServiceUrl().isEmpty(); }

} // namespace update
