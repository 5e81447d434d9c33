// TDM_BS2API: the event log page by page, and the file an export names. The server's search has a
// limit but no offset, so each page starts at the moment of the last event handed out, and the
// events already handed out at that very moment are skipped when they come again.
#include "bs2api/BS2_API_Socket_D12.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2Reply.h"
#include "bs2records/ValueRules.h"
#include "net/HttpClient.h"

#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;
using bs2api::guarded;

namespace {

// A page that holds nothing but events of one moment grows until it reaches past that moment; a
// moment with more events than this is not searched past.
constexpr int kMaxPageRows = 1'000'000;

QString jsonStrings(const QStringList &values) {
  QString text;
  for (const QString &value : values) {
    if (!text.isEmpty())
      text += u',';
    text += u'"' + json::escape(value) + u'"';
  }
  return text;
}

QString pageBody(const bs2api::EventFilter &filter, const QString &from, const QString &to, int limit) {
  QString conditions = u"{\"column\":\"datetime\",\"operator\":3,\"values\":[\""_s + json::escape(from) +
                       u"\",\""_s + json::escape(to) + u"\"]}"_s;
  if (!filter.deviceIds.isEmpty())
    conditions += u",{\"column\":\"device_id.id\",\"operator\":2,\"values\":["_s +
                  jsonStrings(filter.deviceIds) + u"]}"_s;
  if (!filter.userId.isEmpty())
    conditions += u",{\"column\":\"user_id.user_id\",\"operator\":0,\"values\":[\""_s +
                  json::escape(filter.userId) + u"\"]}"_s;
  if (!filter.eventTypeCodes.isEmpty())
    conditions += u",{\"column\":\"event_type_id.code\",\"operator\":2,\"values\":["_s +
                  jsonStrings(filter.eventTypeCodes) + u"]}"_s;
  return u"{\"Query\":{\"limit\":"_s + QString::number(limit) + u",\"conditions\":["_s + conditions +
         u"],\"orders\":[{\"column\":\"datetime\",\"descending\":"_s +
         (filter.newestFirst ? u"true"_s : u"false"_s) + u"}]}}"_s;
}

// A member's text as sent; empty when it is missing or no string or number. A view into the row's
// own document, valid while the row lives.
QByteArrayView textOf(const json::Value &row, std::string_view name) {
  const std::optional<json::Value> value = row.member(name);
  return value ? value->utf8() : QByteArrayView();
}

} // namespace

qint64 TDM_BS2API::searchEventPages(TResponse &response, const bs2api::EventFilter &filter, int pageSize,
                                    qint64 most, const std::function<bool(const json::Value &row)> &row,
                                    const std::function<void(qint64 rows)> &pageDone) {
  return guarded([&]() -> qint64 {
    if (pageSize < 1)
      throw Exception(u"The page size must be at least 1, not %1"_s.arg(pageSize));
    const QString from = bs2api::normalisedUtc(filter.from);
    const QString to = bs2api::normalisedUtc(filter.to);
    // The moving end of the window: its start, or its end when the newest come first.
    QString cursor = filter.newestFirst ? to : from;
    QDateTime cursorMoment = bs2::toIsoDateTime(cursor);
    QByteArray cursorText;           // the cursor as the server wrote it, once it comes from a row
    QSet<QByteArray> handedAtCursor; // ids of the events handed out at that moment
    qint64 handed = 0;
    // A page's worth of new rows (no more than are still wanted) besides those it repeats.
    const auto pageLimit = [&] {
      const qint64 wanted = most > 0 ? std::min<qint64>(pageSize, most - handed) : pageSize;
      return int(std::clamp<qint64>(wanted + handedAtCursor.size(), 1, kMaxPageRows));
    };
    int limit = pageLimit();
    for (;;) {
      const QString body =
          filter.newestFirst ? pageBody(filter, from, cursor, limit) : pageBody(filter, cursor, to, limit);
      const json::Value reply = restObject(net::Method::Post, u"events/search"_s, body);
      CheckResponse(response, reply);
      if (!response.ok)
        return handed;
      qint64 pageRows = 0;
      std::optional<json::Value> last;
      for (const json::Member &member : reply.members()) {
        if (!member.nameIs("EventCollection"))
          continue;
        for (const json::Member &field : member.value().members()) {
          if (!field.nameIs("rows"))
            continue;
          if (!field.value().isArray())
            break;
          for (const json::Value &event : field.value().elements()) {
            ++pageRows;
            last = event;
            if (!cursorText.isEmpty() && textOf(event, "datetime") == cursorText &&
                handedAtCursor.contains(textOf(event, "id").toByteArray()))
              continue;
            ++handed;
            if (!row(event) || (most > 0 && handed >= most)) {
              if (pageDone)
                pageDone(handed);
              return handed;
            }
          }
        }
      }
      if (pageDone)
        pageDone(handed);
      if (pageRows < limit || !last)
        return handed;

      // A full page: the next one starts at its last event's moment.
      const QByteArray lastText = textOf(*last, "datetime").toByteArray();
      const QDateTime lastMoment = bs2::toServerDateTime(bs2::requiredMember(*last, "datetime"));
      const bool oneMoment = lastMoment == cursorMoment;
      if (oneMoment) {
        // Every event of the page is of that one moment: the same request with more rows.
        if (limit >= kMaxPageRows)
          throw Exception(u"More than %1 events at %2: the search cannot go past that moment"_s.arg(
              QString::number(kMaxPageRows), QString::fromUtf8(lastText)));
        limit = std::min(kMaxPageRows, limit * 2);
      } else {
        if ((lastMoment < cursorMoment) != filter.newestFirst)
          throw Exception(u"The server's events are not in time order (%1 after %2)"_s.arg(
              QString::fromUtf8(lastText), cursor));
        cursorMoment = lastMoment;
        cursor = bs2::isoUtcText(lastMoment);
        handedAtCursor.clear();
      }
      cursorText = lastText;
      // The page's events of the cursor's moment come again at the start of the next one.
      for (const json::Member &member : reply.members()) {
        if (!member.nameIs("EventCollection"))
          continue;
        for (const json::Member &field : member.value().members()) {
          if (!field.nameIs("rows") || !field.value().isArray())
            continue;
          for (const json::Value &event : field.value().elements()) {
            if (textOf(event, "datetime") == cursorText)
              handedAtCursor.insert(textOf(event, "id").toByteArray());
          }
        }
      }
      if (!oneMoment)
        limit = pageLimit();
    }
  });
}

QByteArray TDM_BS2API::downloadExport(const QString &uri) {
  return guarded([&] {
    const QUrl base(url);
    const QUrl target = base.resolved(QUrl(uri));
    const auto origin = [](const QUrl &u) {
      return std::make_tuple(u.scheme().toLower(), u.host().toLower(),
                             u.port(u.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 ? 443 : 80));
    };
    if (uri.isEmpty() || !target.isValid() || origin(target) != origin(base))
      throw Exception(u"The export's address \"%1\" is not on the server %2"_s.arg(uri, url));
    const net::Response reply =
        send(sessionRequest(net::Method::Get, target.toString(QUrl::FullyEncoded), std::nullopt));
    // A refusal is no file either.
    if (reply.status < 200 || reply.status > 299)
      throw bs2api::HttpStatusError(reply.status, u"HTTPProtocolError:"_s + QString::number(reply.status));
    return reply.body;
  });
}
