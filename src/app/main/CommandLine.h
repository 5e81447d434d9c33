#pragma once

#include <QString>
#include <QStringList>

namespace startup {

// What the command line asks for. --help and --version are answered from here, before any
// application object exists, so that they work without a display.
struct CommandLineOutcome {
  bool run = true;  // false: print and end with exitCode
  int exitCode = 0; // 0 for --help/--version, 2 for a command line that cannot be read
  QString standardOutput;
  QString standardError;
  bool fullScreen = false; // --fullscreen: the viewer on a monitor of its own
};

// arguments: the program's own name first, as in argv. Qt's own window options (-platform,
// -style, ...) are accepted and left to the application object.
CommandLineOutcome readCommandLine(const QStringList &arguments);

QStringList argumentsOf(int argc, char *argv[]);

// Prints the outcome's texts and returns its exit code.
int finish(const CommandLineOutcome &outcome);

} // namespace startup
