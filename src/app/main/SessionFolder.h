#pragma once

#include <QString>

namespace startup {

// A folder private to the user's desktop session, for the single-instance lock and its socket.
QString sessionFolder();

} // namespace startup
