#pragma once

#include <QString>

namespace bs2api {

// An id made safe as one URL path segment: every character outside letters, digits and "-._~" is
// percent-encoded, and "." or ".." are encoded whole so they cannot climb the path. An empty id
// throws: it would leave an empty segment or a path ending in "/", which servers from 2.9.10 on
// refuse and older ones read as another endpoint ("users/" lists the users).
QString pathSegment(const QString &id);

// Throws unless the path of this complete URL (before any "?" or "#") is free of empty segments and
// does not end in "/", so that no request goes out to a path the server would read otherwise.
void checkRequestPath(const QString &url);

// An id made safe as one query value ("&", "=", "#", "+" and the like percent-encoded; ":" kept).
QString queryValue(const QString &value);

} // namespace bs2api
