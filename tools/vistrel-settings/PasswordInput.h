#pragma once

#include <QString>
#include <QStringList>

// The platform's console: whether standard input is a terminal, and lines read from it without
// echo. Exactly one implementation is built (CMake picks it).
namespace passwordinput {

bool inputIsTerminal();
// Shows each prompt in turn and reads one line for it, with echo off throughout and put back
// afterwards, also when the user interrupts. Fewer lines when the input ends first.
QStringList readHiddenLines(const QStringList &prompts);

} // namespace passwordinput
