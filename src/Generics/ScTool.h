#pragma once

#include "Generics/ServiceApplication.h"

#include <string>

// Runs `tool` ("sc.exe") through the shell with `parameters` and waits until it ends or the
// application is terminating. A launch that the user or the system refuses returns without an error,
// as does a tool that fails; both go to the application's log with the system's reason.
void RunScTool(TServiceApplication &application, const std::wstring &tool, const std::wstring &parameters);
