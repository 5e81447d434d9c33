#pragma once

#include "Generics/ServiceApplication.h"

#include <string>

// Runs `tool` ("sc.exe") through the shell with `parameters` and waits until it ends or the
// application is terminating. A launch that the user or the system refuses returns quietly; the
// tool's exit code is not looked at.
void RunScTool(TServiceApplication &application, const std::wstring &tool, const std::wstring &parameters);
