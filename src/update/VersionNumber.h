#pragma once

#include <QString>

namespace update {

// A version text "prefix.major.minor.patch" (as "V.1.2.2") reduced to major x 10000 + minor x 100 +
// patch. Parts of 100 or more overlap the next part on purpose: "V.1.1.102" equals "V.1.2.2".
// A part that is not a 32-bit decimal integer (an empty one included) raises Exception
// "'<part>' is not a valid integer value".
qint64 VersionNumber(const QString &version);

} // namespace update
