#pragma once

#include <QByteArray>

namespace bs2sim {

// The built-in data set in fixture format, without an administrator password.
QByteArray defaultDataJson();

} // namespace bs2sim
