#pragma once

#include "vistrel-server/Output.h"

#include "core/Exception.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TDM_BS2API;

namespace cli {

// Exit codes, as vistrel-settings: 0 done, 1 the operation failed, 2 the command line was wrong.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A command line the tool cannot follow; the message says why and the command's usage follows it.
class UsageError : public Exception {
public:
  using Exception::Exception;
};

class ServerSession;

// How to reach the server: the stored connection of the current user unless url is given.
struct ConnectionOptions {
  QString url;
  QString user;
  QString caFile;    // overrides the stored one
  QString pinnedKey; // overrides the stored one
};

// One command as given: its arguments and options, the output wanted and the session, which logs
// in on first use and out when the invocation ends.
class Invocation {
public:
  Invocation(QString commandName, QStringList positional, QList<QPair<QString, QString>> options,
             Format format, ConnectionOptions connection);
  ~Invocation();
  Invocation(const Invocation &) = delete;
  Invocation &operator=(const Invocation &) = delete;

  const QString &commandName() const { return m_commandName; }
  const QStringList &positional() const { return m_positional; }
  Format format() const { return m_format; }

  // Exactly `count` positional arguments, or a UsageError naming what is missing or extra.
  void expectArguments(int count, const QString &what) const;

  bool flag(const QString &name) const;                    // given at all
  std::optional<QString> value(const QString &name) const; // the last value given
  QStringList values(const QString &name) const;           // every value, in order
  // The option's decimal value within [lowest, highest]; fallback when not given.
  qint64 number(const QString &name, qint64 fallback, qint64 lowest, qint64 highest) const;
  // A date or date-time (see parseMoment); nullopt when not given.
  std::optional<QDateTime> moment(const QString &name, bool endOfDay,
                                  Qt::TimeSpec withoutZone = Qt::LocalTime) const;

  TDM_BS2API &api(); // logged in
  ServerSession &session();

private:
  QString m_commandName;
  QStringList m_positional;
  QList<QPair<QString, QString>> m_options;
  Format m_format;
  ConnectionOptions m_connection;
  std::unique_ptr<ServerSession> m_session;
};

// "2026-12-19", "2026-12-19T08:00", "2026-12-19 08:00:30.5", each with an optional "Z" or
// "+01:00"; without one, this computer's local time (or UTC when told). A date alone is its first
// moment, or with endOfDay its last. nullopt when the text is none of these.
std::optional<QDateTime> parseMoment(const QString &text, bool endOfDay,
                                     Qt::TimeSpec withoutZone = Qt::LocalTime);

// The server's refusal of an operation: "the server refused <what>: <message> (code <code>)".
[[noreturn]] void refused(const QString &what, const QString &message, const QString &code);

} // namespace cli
