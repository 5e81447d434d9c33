#include "vistrel-server/Invocation.h"

#include "vistrel-server/ServerSession.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace cli {

Invocation::Invocation(QString commandName, QStringList positional, QList<QPair<QString, QString>> options,
                       Format format, ConnectionOptions connection)
    : m_commandName(std::move(commandName)), m_positional(std::move(positional)),
      m_options(std::move(options)), m_format(format), m_connection(std::move(connection)) {}

Invocation::~Invocation() = default;

void Invocation::expectArguments(int count, const QString &what) const {
  if (m_positional.size() < count)
    throw UsageError(u"missing "_s + what);
  if (m_positional.size() > count)
    throw UsageError(u"unexpected argument \""_s + m_positional.at(count) + u'"');
}

bool Invocation::flag(const QString &name) const {
  return std::any_of(m_options.begin(), m_options.end(),
                     [&](const auto &option) { return option.first == name; });
}

std::optional<QString> Invocation::value(const QString &name) const {
  std::optional<QString> found;
  for (const auto &[option, given] : m_options) {
    if (option == name)
      found = given;
  }
  return found;
}

QStringList Invocation::values(const QString &name) const {
  QStringList found;
  for (const auto &[option, given] : m_options) {
    if (option == name)
      found.append(given);
  }
  return found;
}

qint64 Invocation::number(const QString &name, qint64 fallback, qint64 lowest, qint64 highest) const {
  const std::optional<QString> given = value(name);
  if (!given)
    return fallback;
  bool ok = false;
  const qint64 parsed = given->toLongLong(&ok);
  if (!ok || parsed < lowest || parsed > highest)
    throw UsageError(name + u" takes a whole number from "_s + QString::number(lowest) + u" to "_s +
                     QString::number(highest) + u", not \""_s + *given + u'"');
  return parsed;
}

std::optional<QDateTime> Invocation::moment(const QString &name, bool endOfDay,
                                            Qt::TimeSpec withoutZone) const {
  const std::optional<QString> given = value(name);
  if (!given)
    return std::nullopt;
  const std::optional<QDateTime> parsed = parseMoment(*given, endOfDay, withoutZone);
  if (!parsed)
    throw UsageError(name +
                     u" takes a date or a date and time such as 2026-12-19 or 2026-12-19T08:30, "
                     u"optionally with Z or an offset like +01:00; not \""_s +
                     *given + u'"');
  return parsed;
}

TDM_BS2API &Invocation::api() { return session().api(); }

ServerSession &Invocation::session() {
  if (!m_session)
    m_session = std::make_unique<ServerSession>(m_connection);
  return *m_session;
}

std::optional<QDateTime> parseMoment(const QString &text, bool endOfDay, Qt::TimeSpec withoutZone) {
  static const QRegularExpression pattern(
      u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
      u"(Z|[+-]\\d{2}:?\\d{2})?$"_s);
  const QRegularExpressionMatch m = pattern.match(text.trimmed());
  if (!m.hasMatch())
    return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid())
    return std::nullopt;
  QTime time(0, 0);
  if (m.hasCaptured(4)) {
    int ms = 0;
    if (m.hasCaptured(7))
      ms = m.captured(7).left(3).leftJustified(3, u'0').toInt();
    time =
        QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
  } else if (endOfDay) {
    time = QTime(23, 59, 59, 999);
  }
  if (!time.isValid())
    return std::nullopt;
  const QString zone = m.captured(8);
  if (zone.isEmpty())
    return QDateTime(date, time, withoutZone == Qt::UTC ? Qt::UTC : Qt::LocalTime);
  if (zone == u"Z"_s)
    return QDateTime(date, time, Qt::UTC);
  const QString digits = QString(zone.mid(1)).remove(u':');
  const int hours = digits.left(2).toInt(), minutes = digits.mid(2).toInt();
  if (hours > 23 || minutes > 59)
    return std::nullopt;
  const int offset = (zone.startsWith(u'-') ? -1 : 1) * (hours * 3600 + minutes * 60);
  return QDateTime(date, time, QTimeZone(offset));
}

void refused(const QString &what, const QString &message, const QString &code) {
  QString text = u"the server refused "_s + what;
  if (!message.isEmpty())
    text += u": "_s + message;
  if (!code.isEmpty())
    text += u" (code "_s + code + u')';
  throw Exception(text);
}

} // namespace cli
