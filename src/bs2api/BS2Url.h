#pragma once

#include <QString>

namespace bs2api {

// An id made safe as one URL path segment: every character outside letters, digits and "-._~" is
// percent-encoded, and "." or ".." are encoded whole so they cannot climb the path.
QString pathSegment(const QString &id);

// An id made safe as one query value ("&", "=", "#", "+" and the like percent-encoded; ":" kept).
QString queryValue(const QString &value);

} // namespace bs2api
