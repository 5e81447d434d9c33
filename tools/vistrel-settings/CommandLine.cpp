#include "vistrel-settings/CommandLine.h"

#include "settings/AppIdentity.h"
#include "vistrel-settings/Commands.h"
#include "vistrel-settings/Console.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTool = u"vistrel-settings"_s;

QString usageLine(const Command &command) {
  QString line = u"usage: "_s + kTool + u' ' + command.name;
  if (!command.synopsis.isEmpty())
    line += u' ' + command.synopsis;
  return line;
}

void printToolHelp() {
  const QString folder = AppIdentity().AppSettingsFolder;
  console::out(
      u"usage: "_s + kTool + u" COMMAND [ARGUMENTS]\n\n"_s + u"Reads and writes the settings of "_s +
      AppIdentity().AppTitle +
      u" for the current user, in the program's own store:\n"
      u"the registry key HKEY_CURRENT_USER\\SYSTEM\\CurrentControlSet\\Services\\"_s +
      folder + u" on Windows,\n$XDG_CONFIG_HOME/"_s + folder + u".json (normally ~/.config/"_s + folder +
      u".json) elsewhere.\nUnder them lie the system-wide settings of every user of the computer, which "
      u"\"list\"\nshows too: HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\PELMAR\\"_s +
      folder + u" on Windows, the first "_s + folder +
      u".json along\n$XDG_CONFIG_DIRS (normally /etc/xdg) elsewhere.\n\nCommands:"_s);
  qsizetype width = 0;
  for (const Command &command : commands())
    width = std::max(width, QString(command.name + u' ' + command.synopsis).size());
  for (const Command &command : commands())
    console::out(u"  "_s + QString(command.name + u' ' + command.synopsis).leftJustified(width + 2) +
                 command.summary);
  console::out(u"\n\""_s + kTool + u" COMMAND --help\" tells more about a command."_s);
}

void printCommandHelp(const Command &command) {
  QString summary = command.summary;
  summary[0] = summary[0].toUpper();
  console::out(usageLine(command) + u"\n\n"_s + summary + u'.');
  if (!command.details.isEmpty())
    console::out(u"\n"_s + command.details);
}

const Command *findCommand(const QString &name) {
  for (const Command &command : commands()) {
    if (command.name == name)
      return &command;
  }
  return nullptr;
}

bool asksForHelp(const QStringList &arguments) {
  for (const QString &argument : arguments) {
    if (argument == u"--"_s)
      return false;
    if (argument == u"--help"_s || argument == u"-h"_s)
      return true;
  }
  return false;
}

} // namespace

std::span<const Command> commands() {
  static const Command table[] = {
      {u"list"_s, QString(), u"every value with its kind; the password only as set or unset"_s,
       u"Each of the program's values is listed, set or unset, then the device selections and any other\n"
       u"value the store holds. Strings are shown in double quotes, Booleans as 1 or 0."_s,
       runList},
      {u"get"_s, u"NAME"_s, u"prints one value (the password only as set or unset)"_s,
       u"Prints the value as stored: a string's characters, an integer's digits, a Boolean as 1 or 0.\n"
       u"Exits with 1 when the value is not set."_s,
       runGet},
      {u"set"_s, u"NAME VALUE"_s, u"writes one value with the kind the program reads it as"_s,
       u"NAME is one of the values \"list\" shows, or device_ID. Strings are taken as given, integers\n"
       u"in decimal, Booleans as 1 or 0; bs2-api-port and bs2-api-ta-port are ports, 1 to 65535 (the\n"
       u"second may be empty). The password is written by set-password. It prints what it stored.\n"
       u"Example: vistrel-settings set event_type_punches \"'4865','4867'\""_s,
       runSet},
      {u"unset"_s, u"NAME"_s, u"removes one value, so that the program uses its default"_s, QString(),
       runUnset},
      {u"set-password"_s, QString(), u"stores the administrator's password, encoded as the program does"_s,
       u"At a terminal the password is asked for twice and not shown; otherwise it is the first line of\n"
       u"standard input (echo \"$PASSWORD\" | vistrel-settings set-password). A password with a character\n"
       u"the stored encoding cannot spell is refused, and nothing is stored."_s,
       runSetPassword},
      {u"punches"_s, u"[--match TEXT]... [CODE]..."_s,
       u"lists the server's event types, or sets the accepted ones"_s,
       u"Logs in to the server with the stored connection (bs2-api-url, bs2-userid, the password and\n"
       u"bs2-api-ca-file). Without codes it lists the server's event types, code and name, marking with\n"
       u"* those the viewer accepts now; --match lists only those whose name holds TEXT, case ignored\n"
       u"(none does: the nearest names are listed and the exit code is 1).\n"
       u"With codes it checks them against the server's list and stores them as event_type_punches in\n"
       u"the program's form '4865','4867'. Codes may also be given as that form."_s,
       runPunches},
      {u"alarms"_s, u"[--match TEXT]... [CODE]..."_s,
       u"lists the server's event types, or sets those the viewer shows as alarms"_s,
       u"As punches, for event_type_alarms: an event of one of these types at a selected device shows\n"
       u"on the viewer in a red frame until the operator acknowledges it. Without codes it lists the\n"
       u"server's event types, marking with * those stored now; with codes it checks them against that\n"
       u"list and stores them as '6401','20736'. \"vistrel-settings unset event_type_alarms\" shows no\n"
       u"alarm again."_s,
       runAlarms},
      {u"export"_s, u"[--with-desk | --system [--lock NAME]...] FILE"_s,
       u"writes the store to FILE as one JSON object (\"-\": standard output), for other desks"_s,
       u"Strings are JSON strings, integers JSON numbers, Booleans true or false; the password stays\n"
       u"encoded. The file is created readable by its owner only. Values the program does not know, or\n"
       u"stored with another kind than it reads, are left out with a warning. So are the values that\n"
       u"belong to this desk alone, its window (Left, Top, Width, Height, WindowState,\n"
       u"SB_Devices.Height) and the server version its last login saw (info_biostar_version), unless\n"
       u"--with-desk is given: then the file copies this desk whole.\n"
       u"With --system it writes the system-wide settings for every user of a computer instead, to be\n"
       u"copied to /etc/xdg/BS2_Vistrel.json: readable by everyone, Booleans as 1 or 0, without the\n"
       u"password and what belongs to one desk (the window's geometry, info_biostar_version). Each\n"
       u"--lock NAME marks a value as locked: the program then reads it from that file even where a\n"
       u"user's own store has it (a locked name the file gives no value for reads as the default)."_s,
       runExport},
      {u"import"_s, u"FILE"_s, u"writes every value of an exported FILE (\"-\": standard input)"_s,
       u"Every member is checked first (a known name, the kind the program reads it as, an encoded\n"
       u"password, ports 1 to 65535); if one is wrong, each fault is reported and nothing is written.\n"
       u"Values of the store that the file does not name are kept. Each value written is listed."_s,
       runImport},
      {u"autostart"_s, u"[on|off|status]"_s, u"starts the program at log-in, or no longer (off by default)"_s,
       u"on makes the program installed beside this tool start with the current user's desktop session:\n"
       u"an autostart entry in $XDG_CONFIG_HOME/autostart on Linux, a value under the current user's\n"
       u"Run key on Windows. When the program is not there, on refuses and writes nothing. The Linux\n"
       u"entry names the program as TryExec, so the session skips it once the program is removed.\n"
       u"off removes it; status (the default) tells which it is."_s,
       runAutostart},
  };
  return table;
}

QStringList positionalArguments(const QStringList &arguments, const QStringList &valueOptions,
                                QList<QPair<QString, QString>> *optionValues) {
  QStringList positional;
  bool options = true;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString &argument = arguments[i];
    if (options && argument == u"--"_s) {
      options = false;
    } else if (options && argument.startsWith(u"--"_s)) {
      if (!valueOptions.contains(argument))
        throw UsageError(u"unknown option "_s + argument);
      if (i + 1 >= arguments.size())
        throw UsageError(argument + u" needs a value"_s);
      if (optionValues)
        optionValues->append({argument, arguments[i + 1]});
      ++i;
    } else {
      positional.append(argument);
    }
  }
  return positional;
}

int runCommandLine(const QStringList &arguments) {
  if (arguments.isEmpty()) {
    printToolHelp();
    return kExitUsage;
  }
  const QString &name = arguments.first();
  if (name == u"--help"_s || name == u"-h"_s || (name == u"help"_s && arguments.size() == 1)) {
    printToolHelp();
    return 0;
  }
  const bool helpCommand = name == u"help"_s;
  const Command *command = findCommand(helpCommand ? arguments.at(1) : name);
  if (!command) {
    console::err(kTool + u": unknown command \""_s + (helpCommand ? arguments.at(1) : name) + u"\" (\""_s +
                 kTool + u" --help\" lists them)"_s);
    return kExitUsage;
  }
  const QStringList rest = arguments.mid(1);
  if (helpCommand || asksForHelp(rest)) {
    printCommandHelp(*command);
    return 0;
  }
  try {
    return command->run(rest);
  } catch (const UsageError &e) {
    console::err(kTool + u' ' + command->name + u": "_s + e.message());
    console::err(usageLine(*command) + u"  (\""_s + kTool + u' ' + command->name +
                 u" --help\" tells more)"_s);
    return kExitUsage;
  } catch (const Exception &e) {
    console::err(kTool + u' ' + command->name + u": "_s + e.message());
    return kExitFailed;
  }
}
