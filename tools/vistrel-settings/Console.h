#pragma once

#include <QString>

// What the tool prints: results on standard output, messages on standard error, both UTF-8.
namespace console {

void out(const QString &line); // one line, the newline added
void err(const QString &line);

} // namespace console
