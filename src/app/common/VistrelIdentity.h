#pragma once

#include <QString>

// Fills AppIdentity with this program's values, its version from the build (project() in the top
// CMakeLists.txt). The main window calls it first; the settings tool and the tests call it too, so
// all of them find the same settings folder and version.
void SetVistrelIdentity();

// The version as the program shows it: "V." + the build's version ("V.1.2.2").
QString VistrelVersion();
