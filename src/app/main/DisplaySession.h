#pragma once

#include "app/main/CommandLine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace startup {

// What tells whether a window can open on a desktop with a display server (X11, Wayland).
struct DisplayEnvironment {
  QString display;        // $DISPLAY
  QString waylandDisplay; // $WAYLAND_DISPLAY
  QString platform;       // $QT_QPA_PLATFORM
};

// The one-line refusal (exit 1) when the window surely cannot open: every platform Qt would try
// (the command line's -platform, else QT_QPA_PLATFORM, else its default) needs a display server,
// and none is named (no DISPLAY, no WAYLAND_DISPLAY, no -display). Otherwise nullopt, and Qt opens
// the window. arguments: the program's own name first, as in argv.
std::optional<CommandLineOutcome> refuseWithoutDisplay(const QStringList &arguments,
                                                       const DisplayEnvironment &environment);

// The same for this process and its environment. Where the system's own window server is always
// there (Windows), nothing is refused; the platform's file decides (CMake picks it).
std::optional<CommandLineOutcome> refuseWithoutDisplay(const QStringList &arguments);

} // namespace startup
