#pragma once

#include "core/Exception.h"

#include <QString>
#include <QStringList>

#include <span>

// Exit codes: 0 done, 1 the command failed (store, server, value), 2 the command line was wrong.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A command line the tool cannot follow; the message says why and the command's usage follows it.
class UsageError : public Exception {
public:
  using Exception::Exception;
};

struct Command {
  QString name;
  QString synopsis; // the arguments, e.g. "NAME VALUE"
  QString summary;  // one line for the command list
  QString details;  // the rest of the command's --help
  int (*run)(const QStringList &arguments);
};

std::span<const Command> commands();

// Everything after the program's name: "COMMAND ARGUMENTS...", "--help", "help [COMMAND]" or
// "COMMAND --help". Returns the exit code.
int runCommandLine(const QStringList &arguments);

// The arguments of a command without the options it accepts: "--" ends the options, any other
// argument starting with "--" raises UsageError unless listed in `valueOptions` (each followed by
// its value, collected into `optionValues` in the order given).
QStringList positionalArguments(const QStringList &arguments, const QStringList &valueOptions = {},
                                QList<QPair<QString, QString>> *optionValues = nullptr);
