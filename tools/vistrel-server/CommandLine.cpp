#include "vistrel-server/CommandLine.h"

#include "app/common/VistrelIdentity.h"
#include "vistrel-server/Commands.h"
#include "vistrel-server/ServerSession.h"
#include "vistrel-settings/Console.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

const QString kTool = u"vistrel-server"_s;

const QStringList kGlobalValues{u"--url"_s, u"--user"_s, u"--ca-file"_s, u"--pinned-key"_s};
const QStringList kGlobalFlags{u"--json"_s, u"--csv"_s};

const QString kPaging =
    u"Pages of --page-size rows are asked for one after the other (a line on a terminal tells how far it\n"
    u"has come); at most --limit rows are printed (10000 unless told), and a note says when there were more."_s;

const QString kWindow =
    u"--from and --to take a date (2026-12-19: from its first moment, to its last) or a date and time\n"
    u"(2026-12-19T08:30, 2026-12-19 08:30:15.250), with Z or an offset such as +01:00; without one\n"
    u"they are this computer's local time. --to is now unless given."_s;

QString usageLine(const Command &command) {
  QString line = u"usage: "_s + kTool + u' ' + command.fullName();
  if (!command.synopsis.isEmpty())
    line += u' ' + command.synopsis;
  return line;
}

void printToolHelp() {
  QString text =
      u"usage: "_s + kTool +
      u" [OPTIONS] COMMAND [ARGUMENTS]\n\n"
      u"Runs one operation on the BioStar 2 server and prints what it read: an aligned table for people,\n"
      u"one JSON object per line with --json, CSV with --csv.\n\n"
      u"It logs in with the current user's stored connection, as the program does (bs2-api-url,\n"
      u"bs2-userid, the password set with vistrel-settings set-password, bs2-api-ca-file and\n"
      u"bs2-api-pinned-key), or with --url and --user; that password is read from $VISTREL_PASSWORD or\n"
      u"the first line of standard input (asked for at a terminal), never from the command line.\n\n"
      u"Commands:\n"_s;
  qsizetype width = 0;
  for (const Command &command : commands())
    width = std::max(width, command.fullName().size());
  for (const Command &command : commands())
    text += u"  "_s + command.fullName().leftJustified(width + 2) + command.summary + u'\n';
  text +=
      u"\nOptions, before or after the command (for \"events search\", whose own --user filters the events,\n"
      u"the login's --user goes before it):\n"
      u"  --url URL         the server's address, such as https://10.0.0.5:443 (with --user)\n"
      u"  --user ID         the administrator's login id at --url\n"
      u"  --ca-file FILE    trust the certificates of this PEM file beside the system's\n"
      u"  --pinned-key PIN  trust exactly the server whose key has this pin (sha256//...)\n"
      u"  --json, --csv     output for scripts\n"
      u"  --help            this text; \""_s +
      kTool +
      u" COMMAND --help\" tells more about a command\n"
      u"  --version         the version\n\n"
      u"Exit codes: 0 done, 1 failed (the server, the connection, a file), 2 wrong command line."_s;
  console::out(text);
}

void printGroupHelp(const QString &group) {
  QString text = u"usage: "_s + kTool + u' ' + group + u" COMMAND [ARGUMENTS]\n\nCommands:\n"_s;
  qsizetype width = 0;
  for (const Command &command : commands())
    if (command.group == group)
      width = std::max(width, command.name.size());
  for (const Command &command : commands())
    if (command.group == group)
      text += u"  "_s + command.name.leftJustified(width + 2) + command.summary + u'\n';
  text += u"\n\""_s + kTool + u' ' + group + u" COMMAND --help\" tells more about a command."_s;
  console::out(text);
}

void printCommandHelp(const Command &command) {
  QString summary = command.summary;
  summary[0] = summary[0].toUpper();
  console::out(usageLine(command) + u"\n\n"_s + summary + u'.');
  if (!command.details.isEmpty())
    console::out(u"\n"_s + command.details);
}

bool isGroup(const QString &word) {
  return std::any_of(commands().begin(), commands().end(),
                     [&](const Command &c) { return !c.group.isEmpty() && c.group == word; });
}

const Command *find(const QString &group, const QString &name) {
  for (const Command &command : commands()) {
    if (command.group == group && command.name == name)
      return &command;
  }
  return nullptr;
}

// Where the words of a command line are: the command (once known), its options and arguments.
struct Parsed {
  QString group;
  const Command *command = nullptr;
  bool help = false;
  bool version = false;
  QStringList positional;
  QList<QPair<QString, QString>> options; // the command's own
  QList<QPair<QString, QString>> global;  // connection and output
};

Parsed parse(const QStringList &arguments) {
  Parsed parsed;
  bool optionsEnd = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString &argument = arguments[i];
    const bool option = !optionsEnd && argument.startsWith(u'-') && argument.size() > 1;
    if (!option) {
      if (parsed.command)
        parsed.positional.append(argument);
      else if (parsed.group.isEmpty() && isGroup(argument))
        parsed.group = argument;
      else if (const Command *command = find(parsed.group, argument))
        parsed.command = command;
      else if (parsed.group.isEmpty())
        throw UsageError(u"unknown command \""_s + argument + u"\" (\""_s + kTool +
                         u" --help\" lists them)"_s);
      else
        throw UsageError(u"unknown command \""_s + parsed.group + u' ' + argument + u"\" (\""_s + kTool +
                         u' ' + parsed.group + u" --help\" lists them)"_s);
      continue;
    }
    if (argument == u"--"_s) {
      optionsEnd = true;
      continue;
    }
    if (argument == u"--help"_s || argument == u"-h"_s) {
      parsed.help = true;
      continue;
    }
    if (argument == u"--version"_s) {
      parsed.version = true;
      continue;
    }
    const qsizetype equals = argument.indexOf(u'=');
    const QString name = equals > 0 ? argument.left(equals) : argument;
    // After the command its own options come first ("events search --user" is the event filter);
    // before it every option is the tool's.
    const bool own = parsed.command && (parsed.command->valueOptions.contains(name) ||
                                        parsed.command->flagOptions.contains(name));
    QList<QPair<QString, QString>> &into = own ? parsed.options : parsed.global;
    const bool takesValue = own ? parsed.command->valueOptions.contains(name) : kGlobalValues.contains(name);
    const bool isFlag = own ? parsed.command->flagOptions.contains(name) : kGlobalFlags.contains(name);
    if (takesValue) {
      if (equals > 0) {
        into.append({name, argument.mid(equals + 1)});
      } else {
        if (i + 1 >= arguments.size())
          throw UsageError(name + u" needs a value"_s);
        into.append({name, arguments[++i]});
      }
    } else if (isFlag && equals < 0) {
      into.append({name, QString()});
    } else if (isFlag) {
      throw UsageError(name + u" takes no value"_s);
    } else {
      throw UsageError(u"unknown option "_s + name);
    }
  }
  return parsed;
}

std::optional<QString> last(const QList<QPair<QString, QString>> &options, const QString &name) {
  std::optional<QString> found;
  for (const auto &[option, value] : options)
    if (option == name)
      found = value;
  return found;
}

} // namespace

std::span<const Command> commands() {
  static const Command table[] = {
      {u"devices"_s,
       u"list"_s,
       QString(),
       u"the server's devices: id, name, status, type and group"_s,
       u"Status 1 is a device that is connected; the program's device page greys the others."_s,
       {},
       {},
       runDevicesList},
      {u"devices"_s,
       u"get"_s,
       u"ID"_s,
       u"one device with its settings"_s,
       u"Prints the device's id, name, status, type, group, T&A mode and keys, and its \"version\" and "
       u"\"lan\"\n"
       u"members as the server sends them (JSON text)."_s,
       {},
       {},
       runDevicesGet},
      {u"devices"_s,
       u"set"_s,
       u"ID (FIELD=VALUE... | --body FILE)"_s,
       u"changes members of one device"_s,
       u"Each FIELD=VALUE becomes a member of the \"Device\" object sent, the value as a JSON string; a\n"
       u"dotted FIELD names a member of a member (device_group_id.id=2). --body sends a whole JSON body\n"
       u"instead, {\"Device\": {...}}, from FILE (\"-\": standard input). Prints nothing when done.\n"
       u"Example: vistrel-server devices set 541530001 name=\"Main Entrance\""_s,
       {u"--body"_s},
       {},
       runDevicesSet},
      {u"users"_s,
       u"list"_s,
       u"[--group ID] [--order COLUMN[:desc]] [--limit N] [--page-size N]"_s,
       u"the server's users, page by page"_s,
       u"--group lists the users of that group and of the groups below it (1, the default, is everyone).\n"
       u"--order sorts by name, user_id, email, department or user_title, :desc for the other way.\n"_s +
           kPaging,
       {u"--group"_s, u"--order"_s, kLimit, kPageSize},
       {},
       runUsersList},
      {u"users"_s,
       u"search"_s,
       u"TEXT [--limit N]"_s,
       u"users whose id, name or e-mail holds TEXT"_s,
       u"The server looks the text up in every group; at most --limit users are printed (10000 unless told)."_s,
       {kLimit},
       {},
       runUsersSearch},
      {u"users"_s,
       u"get"_s,
       u"ID [--photo FILE]"_s,
       u"one user; --photo writes the photo to FILE"_s,
       u"Prints the user's fields, group, cards and custom fields. --photo FILE writes the user's photo\n"
       u"as the server keeps it (JPEG, or PNG) to FILE; a user without a photo fails and writes nothing."_s,
       {u"--photo"_s},
       {},
       runUsersGet},
      {u"users"_s,
       u"add"_s,
       u"ID --name NAME [--email ADDRESS] [--phone NUMBER] [--group ID] [--disabled]\n"
       u"       [--start DATE] [--expiry DATE] [--title TEXT] [--department TEXT] [--card CARD-ID]...\n"
       u"       [--photo FILE]"_s,
       u"creates a user"_s,
       u"The group is 1 (all users) unless given; --card gives the user free cards by their record id (the\n"
       u"ID column of \"cards list\", printed by \"cards add\"). As the server wants them, . ' \" | \\ / * ? "
       u":\n"
       u"and tabs become blanks in the name, the e-mail loses them and +, and the phone keeps only digits\n"
       u"and +. --start and --expiry take a date or date and time (UTC unless an offset is given); unless\n"
       u"given the user is valid from 2001-01-01 to 2030-12-31 23:59 UTC, and earlier dates become\n"
       u"2001-01-01. --photo FILE sends a JPEG or PNG file (at most 10 MB) as the user's photo. Prints\n"
       u"nothing when done."_s,
       {u"--name"_s, u"--email"_s, u"--phone"_s, u"--group"_s, u"--start"_s, u"--expiry"_s, u"--title"_s,
        u"--department"_s, u"--card"_s, u"--photo"_s},
       {u"--disabled"_s},
       runUsersAdd},
      {u"users"_s,
       u"update"_s,
       u"ID [--name NAME] [--email ADDRESS] [--phone NUMBER] [--group ID]\n"
       u"       [--disabled | --enabled] [--start DATE] [--expiry DATE] [--title TEXT]\n"
       u"       [--department TEXT] [--photo FILE | --no-photo]"_s,
       u"changes the fields given of one user"_s,
       u"Only the fields given are sent, cleaned as \"users add\" does; the dates are kept between 2001 and\n"
       u"2030. --photo FILE replaces the photo with a JPEG or PNG file, --no-photo removes it. Prints\n"
       u"nothing when done."_s,
       {u"--name"_s, u"--email"_s, u"--phone"_s, u"--group"_s, u"--start"_s, u"--expiry"_s, u"--title"_s,
        u"--department"_s, u"--photo"_s},
       {u"--disabled"_s, u"--enabled"_s, u"--no-photo"_s},
       runUsersUpdate},
      {u"users"_s,
       u"delete"_s,
       u"ID"_s,
       u"removes a user (its cards are free again)"_s,
       u"Prints nothing when done."_s,
       {},
       {},
       runUsersDelete},
      {u"cards"_s,
       u"list"_s,
       u"[--limit N] [--page-size N]"_s,
       u"the server's cards, page by page"_s,
       u"ID is the card's record id (what \"users add --card\" takes), CARD the number on it.\n"_s + kPaging,
       {kLimit, kPageSize},
       {},
       runCardsList},
      {u"cards"_s,
       u"add"_s,
       u"NUMBER [--type TYPE] [--kind N] [--format ID]"_s,
       u"creates a card and prints its record id"_s,
       u"--type is csn (the default), wiegand, secure, access, csn-mobile, wiegand-mobile, qr, biostar-qr\n"
       u"or custom-smart-card, or its number 0 to 8; --kind the card type's kind code (1 unless given);\n"
       u"--format the Wiegand format's id (0 unless given; \"wiegand-formats\" lists them)."_s,
       {u"--type"_s, u"--kind"_s, u"--format"_s},
       {},
       runCardsAdd},
      {u"groups"_s,
       u"list"_s,
       QString(),
       u"the user groups with their parent and depth"_s,
       QString(),
       {},
       {},
       runGroupsList},
      {u"groups"_s,
       u"search"_s,
       u"[TEXT]"_s,
       u"the user groups whose name holds TEXT (any letter case)"_s,
       u"Without TEXT every group is listed."_s,
       {},
       {},
       runGroupsSearch},
      {u"groups"_s,
       u"add"_s,
       u"NAME [--parent ID]"_s,
       u"creates a user group and prints its id"_s,
       u"The parent is group 1 (all users) unless given; names are unique under one parent."_s,
       {u"--parent"_s},
       {},
       runGroupsAdd},
      {u"events"_s,
       u"search"_s,
       u"--from WHEN [--to WHEN] [--device ID]... [--user ID] [--type CODE]...\n"
       u"       [--newest-first] [--limit N] [--page-size N]"_s,
       u"the event log of a time window, page by page"_s,
       u"Events of the window (both ends included), oldest first unless --newest-first; --device and --type\n"
       u"may be given more than once, --user is the person's user id (the login's --user goes before the\n"
       u"command).\n"_s +
           kWindow + u"\n"_s + kPaging +
           u"\nWith --csv and --json the rows go out page by page as they come."_s,
       {u"--from"_s, u"--to"_s, u"--device"_s, u"--user"_s, u"--type"_s, kLimit, kPageSize},
       {u"--newest-first"_s},
       runEventsSearch},
      {u"events"_s,
       u"export"_s,
       u"--from WHEN [--to WHEN] [--device ID]... [--type CODE]... [--limit N] --output FILE"_s,
       u"the server's CSV export of a time window, downloaded to FILE"_s,
       u"The server writes the events of the window to a CSV file of its own (Date, Door, Device ID,\n"
       u"Device, User Group, User, Event, TNA Key); it is downloaded to FILE (\"-\": standard output) and\n"
       u"FILE is replaced only when the whole file came. At most --limit events (10000 unless told).\n"_s +
           kWindow,
       {u"--from"_s, u"--to"_s, u"--device"_s, u"--type"_s, kLimit, u"--output"_s},
       {},
       runEventsExport},
      {u"doors"_s, u"list"_s, QString(), u"the doors, by name"_s, QString(), {}, {}, runDoorsList},
      {u"doors"_s,
       u"open"_s,
       u"ID"_s,
       u"opens a door"_s,
       u"Prints nothing when the server took the command."_s,
       {},
       {},
       runDoorsOpen},
      {QString(),
       u"event-types"_s,
       u"[--match TEXT]..."_s,
       u"the server's event types: code, name, description"_s,
       u"--match lists only those whose name holds TEXT (letter case counts); it may be given more than once."_s,
       {u"--match"_s},
       {},
       runEventTypes},
      {QString(),
       u"wiegand-formats"_s,
       QString(),
       u"the card Wiegand formats: id, name, length, description"_s,
       QString(),
       {},
       {},
       runWiegandFormats},
  };
  return table;
}

int runServerCli(const QStringList &arguments) {
  if (arguments.isEmpty()) {
    printToolHelp();
    return kExitUsage;
  }
  Parsed parsed;
  try {
    parsed = parse(arguments);
  } catch (const UsageError &e) {
    console::err(kTool + u": "_s + e.message());
    return kExitUsage;
  }
  if (parsed.version && !parsed.command && parsed.group.isEmpty()) {
    console::out(kTool + u' ' + VistrelVersion().mid(2));
    return kExitDone;
  }
  if (!parsed.command) {
    if (parsed.group.isEmpty())
      printToolHelp();
    else
      printGroupHelp(parsed.group);
    return parsed.help ? kExitDone : kExitUsage;
  }
  const Command &command = *parsed.command;
  if (parsed.help) {
    printCommandHelp(command);
    return kExitDone;
  }
  const QString name = kTool + u' ' + command.fullName();
  std::optional<Invocation> invocation;
  try {
    if (parsed.version)
      throw UsageError(u"--version goes alone"_s);
    const bool json = last(parsed.global, u"--json"_s).has_value();
    const bool csv = last(parsed.global, u"--csv"_s).has_value();
    if (json && csv)
      throw UsageError(u"--json and --csv exclude each other"_s);
    ConnectionOptions connection{last(parsed.global, u"--url"_s).value_or(QString()),
                                 last(parsed.global, u"--user"_s).value_or(QString()),
                                 last(parsed.global, u"--ca-file"_s).value_or(QString()),
                                 last(parsed.global, u"--pinned-key"_s).value_or(QString())};
    if (!connection.url.isEmpty() && connection.user.isEmpty() && command.valueOptions.contains(u"--user"_s))
      throw UsageError(u"--url needs --user, given before \""_s + command.fullName() +
                       u"\" (after it --user is the command's own)"_s);
    invocation.emplace(command.fullName(), parsed.positional, parsed.options,
                       json  ? Format::Json
                       : csv ? Format::Csv
                             : Format::Table,
                       connection);
    const int code = command.run(*invocation);
    invocation.reset(); // logs out before the exit
    return code;
  } catch (const UsageError &e) {
    console::err(name + u": "_s + e.message());
    console::err(usageLine(command) + u"  (\""_s + name + u" --help\" tells more)"_s);
    return kExitUsage;
  } catch (const std::exception &e) {
    const QString server = invocation ? invocation->session().server() : QString();
    console::err(name + u": "_s + failureText(e, server));
    return kExitFailed;
  }
}

} // namespace cli
