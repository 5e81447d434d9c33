#pragma once

#include <QString>

// Whether the program starts with the current user's desktop session: an XDG autostart entry on
// Linux, a value under the current user's Run key on Windows. Off unless turned on. For the
// administrator's settings tool; every failure is an Exception with a message for the user.
namespace autostart {

bool isOn();
// Makes `program` (the path of the program to start) start at log-in, replacing an earlier entry.
void turnOn(const QString &program);
// Removes the entry; nothing to do when there is none.
void turnOff();
// Where the entry lives (the file, or the registry value), for messages.
QString location();

// The program beside the running one (the settings tool is installed next to it).
QString programBesideThisOne();

} // namespace autostart
