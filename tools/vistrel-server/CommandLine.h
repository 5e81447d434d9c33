#pragma once

#include "vistrel-server/Invocation.h"

#include <QString>
#include <QStringList>

#include <span>

namespace cli {

struct Command {
  QString group;            // "devices"; empty for a command of one word ("event-types")
  QString name;             // "list"
  QString synopsis;         // what follows the name, e.g. "ID [--photo FILE]"
  QString summary;          // one line for the command list
  QString details;          // the rest of the command's --help
  QStringList valueOptions; // options followed by a value ("--limit 10" or "--limit=10")
  QStringList flagOptions;  // options without one
  int (*run)(Invocation &invocation);

  QString fullName() const { return group.isEmpty() ? name : group + u' ' + name; }
};

std::span<const Command> commands();

// Everything after the program's name. Returns the exit code.
int runServerCli(const QStringList &arguments);

} // namespace cli
