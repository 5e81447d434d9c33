// punches and alarms: the server's event types, and the ones whose punches the viewer accepts
// ("event_type_punches") or shows as alarms ("event_type_alarms"), each code in single quotes.
#include "vistrel-settings/CommandLine.h"
#include "vistrel-settings/Commands.h"
#include "vistrel-settings/Console.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "settings/APIRegistry.h"
#include "settings/AppIdentity.h"
#include "settings/Crypt.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct StoredConnection {
  QString url, loginId, password, caFile;
};

// As the program reads it: the system-wide settings under the user's.
StoredConnection storedConnection(const ProgramSettings &settings) {
  StoredConnection connection{
      settings.string(SettingsNames::ApiUrl), settings.string(SettingsNames::UserId),
      TCrypt::DecodePWDEx(settings.string(SettingsNames::Password), TCrypt::ProgramSecurityString()),
      settings.string(SettingsNames::ApiCaFile)};
  if (connection.url.isEmpty() || connection.loginId.isEmpty())
    throw Exception(u"no stored connection: run the program's login test first, or set "_s +
                    SettingsNames::ApiUrl + u" and "_s + SettingsNames::UserId + u" and run set-password"_s);
  return connection;
}

void logIn(TDM_BS2API &api, const StoredConnection &connection) {
  if (!connection.caFile.isEmpty())
    api.setTrustedCaFile(connection.caFile);
  TResponse response;
  try {
    api.Login(response, connection.url, connection.loginId, connection.password, QString());
  } catch (const Exception &e) {
    // The password is never part of what is shown.
    if (!response.code.isEmpty() && !response.ok)
      throw Exception(u"the server at "_s + connection.url + u" refused the login of \""_s +
                      connection.loginId + u"\": "_s + response.message + u" (code "_s + response.code +
                      u')');
    throw Exception(u"cannot log in to "_s + connection.url + u": "_s + e.message());
  }
}

// Every event type of the server.
std::vector<TEventType> eventTypes(TDM_BS2API &api) {
  TResponse response;
  TEventTypes found;
  const json::Value reply = api.getEventTypes(response);
  if (response.ok) {
    bs2api::forEachRow(reply, "EventTypeCollection", [&](const json::Value &row) {
      found.eventTypes.emplace_back();
      found.eventTypes.back().Load(row);
    });
  }
  if (!response.ok)
    throw Exception(u"the server refused the list of event types: "_s + response.message + u" (code "_s +
                    response.code + u')');
  return std::move(found.eventTypes);
}

// Whether the name holds one of the texts, case ignored ("face" finds "Identify success (face)").
bool matches(const TEventType &type, const QStringList &filters) {
  return std::any_of(filters.begin(), filters.end(), [&](const QString &filter) {
    return !filter.isEmpty() && type.Name.contains(filter, Qt::CaseInsensitive);
  });
}

// The fewest edits that make `text` appear somewhere in `name`, case ignored.
qsizetype editsToHold(const QString &name, const QString &text) {
  const QString haystack = name.toCaseFolded();
  const QString needle = text.toCaseFolded();
  // Row by row over the needle; a match may start anywhere in the name, so the first row is free.
  std::vector<qsizetype> previous(static_cast<std::size_t>(haystack.size()) + 1, 0);
  std::vector<qsizetype> current(previous.size());
  for (qsizetype i = 1; i <= needle.size(); ++i) {
    current[0] = i;
    for (qsizetype j = 1; j <= haystack.size(); ++j) {
      const auto at = static_cast<std::size_t>(j);
      const qsizetype substitute = previous[at - 1] + (needle[i - 1] == haystack[j - 1] ? 0 : 1);
      current[at] = std::min({substitute, previous[at] + 1, current[at - 1] + 1});
    }
    std::swap(previous, current);
  }
  return *std::min_element(previous.begin(), previous.end());
}

// The few types whose names come nearest to holding one of the texts, nearest first.
std::vector<TEventType> nearest(const std::vector<TEventType> &types, const QStringList &filters) {
  std::vector<std::pair<qsizetype, const TEventType *>> ranked;
  for (const TEventType &type : types) {
    qsizetype best = std::numeric_limits<qsizetype>::max();
    for (const QString &filter : filters)
      best = std::min(best, editsToHold(type.Name, filter));
    ranked.emplace_back(best, &type);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<TEventType> chosen;
  for (std::size_t i = 0; i < ranked.size() && i < 3; ++i)
    chosen.push_back(*ranked[i].second);
  return chosen;
}

void printTypes(const std::vector<TEventType> &types, const QString &accepted,
                void (*print)(const QString &)) {
  qsizetype width = 0;
  for (const TEventType &type : types)
    width = std::max(width, QString::number(type.Code).size());
  for (const TEventType &type : types) {
    const QString code = QString::number(type.Code);
    const bool isAccepted = accepted.contains(u'\'' + code + u'\'');
    print((isAccepted ? u"* "_s : u"  "_s) + code.leftJustified(width + 2) + type.Name);
  }
}

// Codes as numbers, or in the stored form ('4865','4867'), one or several to an argument.
QStringList parseCodes(const QStringList &arguments) {
  static const QRegularExpression separators(u"[\\s,;]+"_s);
  QStringList codes;
  for (const QString &argument : arguments) {
    for (QString code : argument.split(separators, Qt::SkipEmptyParts)) {
      if (code.size() >= 2 && code.startsWith(u'\'') && code.endsWith(u'\''))
        code = code.mid(1, code.size() - 2);
      bool number = !code.isEmpty();
      for (QChar c : std::as_const(code))
        number = number && c >= u'0' && c <= u'9';
      if (!number)
        throw UsageError(u'"' + code + u"\" is not an event type code"_s);
      if (!codes.contains(code))
        codes.append(code);
    }
  }
  if (codes.isEmpty())
    throw UsageError(u"no event type code was given"_s);
  return codes;
}

void logOut(TDM_BS2API &api) {
  try {
    TResponse response;
    api.Logout(response);
  } catch (const Exception &) {
    // The session ends on the server's side after its idle time anyway.
  }
}

// Lists the server's event types marking those the value holds, or checks codes and stores them.
int runCodes(const QStringList &arguments, const QString &valueName, const QString &command) {
  QList<QPair<QString, QString>> options;
  const QStringList given = positionalArguments(arguments, {u"--match"_s}, &options);
  QStringList filters;
  for (const auto &[option, value] : std::as_const(options))
    filters.append(value);
  if (!given.isEmpty() && !filters.isEmpty())
    throw UsageError(u"--match only narrows the list; give codes without it"_s);
  const QStringList codes = given.isEmpty() ? QStringList() : parseCodes(given);

  StoredConnection connection;
  QString accepted;
  {
    const ProgramSettings settings(AppIdentity().AppSettingsFolder); // not held open while the server answers
    connection = storedConnection(settings);
    accepted = settings.string(valueName);
  }

  TDM_BS2API api(nullptr);
  logIn(api, connection);
  std::vector<TEventType> types;
  try {
    types = eventTypes(api);
  } catch (const Exception &) {
    logOut(api);
    throw;
  }
  logOut(api);

  if (codes.isEmpty()) {
    std::vector<TEventType> shown;
    for (const TEventType &type : types) {
      if (filters.isEmpty() || matches(type, filters))
        shown.push_back(type);
    }
    printTypes(shown, accepted, console::out);
    if (shown.empty() && !filters.isEmpty() && !types.empty()) {
      console::err(u"vistrel-settings "_s + command + u": no event type's name holds \""_s +
                   filters.join(u"\" or \""_s) + u"\" (case ignored); the nearest:"_s);
      printTypes(nearest(types, filters), accepted, console::err);
      return kExitFailed;
    }
    if (types.empty())
      console::err(u"vistrel-settings "_s + command + u": the server lists no event types"_s);
    return 0;
  }

  QStringList unknown;
  QStringList quoted;
  for (const QString &code : codes) {
    const bool known = std::any_of(types.begin(), types.end(), [&](const TEventType &type) {
      return QString::number(type.Code) == code;
    });
    if (!known)
      unknown.append(code);
    quoted.append(u'\'' + code + u'\'');
  }
  if (!unknown.isEmpty())
    throw Exception(u"not an event type of this server: "_s + unknown.join(u", "_s) +
                    u"; nothing was written (\"vistrel-settings "_s + command + u"\" lists them)"_s);
  TAPIRegistry(AppIdentity().AppSettingsFolder, true).WriteString(valueName, quoted.join(u','));
  console::out(u"stored "_s + valueName + u" = \""_s + quoted.join(u',') + u'"');
  for (const TEventType &type : types) {
    if (codes.contains(QString::number(type.Code)))
      console::out(u"* "_s + QString::number(type.Code) + u"  "_s + type.Name);
  }
  return 0;
}

} // namespace

int runPunches(const QStringList &arguments) {
  return runCodes(arguments, SettingsNames::EventTypePunches, u"punches"_s);
}

int runAlarms(const QStringList &arguments) {
  return runCodes(arguments, SettingsNames::EventTypeAlarms, u"alarms"_s);
}
