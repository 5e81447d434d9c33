#pragma once

#include <QString>

#include <optional>

// The platform's console: whether standard input is a terminal, and a line read from it without
// echo. Exactly one implementation is built (CMake picks it).
namespace passwordinput {

bool inputIsTerminal();
// Shows the prompt on the terminal, reads one line with echo off and puts echo back; nullopt at
// the end of the input.
std::optional<QString> readHiddenLine(const QString &prompt);

} // namespace passwordinput
