#include "Endpoints.h"
#include "Server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <variant>

namespace bs2sim {
namespace {

HttpReply json(int status, const QJsonObject &object) {
  return HttpReply{status,
                   QByteArrayLiteral("application/json"),
                   {},
                   QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'};
}

HttpReply bad(const QString &why) { return json(400, {{QStringLiteral("error"), why}}); }

HttpReply done(int delivered = -1) {
  QJsonObject out{{QStringLiteral("ok"), true}};
  if (delivered >= 0)
    out.insert(QStringLiteral("delivered"), delivered);
  return json(200, out);
}

// A whole-number query item; nullopt when it is absent or not a number in [low, high].
std::optional<qint64> number(const HttpRequest &request, const QString &name, qint64 low, qint64 high) {
  if (!request.query.hasQueryItem(name))
    return std::nullopt;
  bool ok = false;
  const qint64 value = request.query.queryItemValue(name).toLongLong(&ok);
  if (!ok || value < low || value > high)
    return std::nullopt;
  return value;
}

// The event a control names: its body (sent and logged as written), or a punch built from
// ?device=ID[&user=ID][&code=N][&at=ISO 8601] under the log's next id; an error reply otherwise.
std::variant<QByteArray, HttpReply> namedEvent(Server &server, const HttpRequest &request) {
  QByteArray event = request.received.body;
  if (event.trimmed().isEmpty()) {
    const QString user = request.query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    const QString device = request.query.queryItemValue(QStringLiteral("device"), QUrl::FullyDecoded);
    if (device.isEmpty())
      return bad(
          QStringLiteral("give the event as the body, or ?device=ID[&user=ID][&code=N][&at=ISO 8601]"));
    const int code = static_cast<int>(number(request, QStringLiteral("code"), 0, 0x7fffffff).value_or(4867));
    QDateTime at;
    if (request.query.hasQueryItem(QStringLiteral("at"))) {
      const QString text = request.query.queryItemValue(QStringLiteral("at"), QUrl::FullyDecoded);
      at = QDateTime::fromString(text, Qt::ISODateWithMs);
      if (!at.isValid())
        return bad(QStringLiteral("?at= is not an ISO 8601 date-time: ") + text);
    }
    event = server.punchEventFor(user, device, code, at);
  } else {
    QJsonParseError error;
    QJsonDocument::fromJson(event, &error);
    if (error.error != QJsonParseError::NoError)
      return bad(QStringLiteral("the body is not JSON (use /sim/text for raw text): ") + error.errorString());
  }
  return event;
}

HttpReply injectEvent(Server &server, const HttpRequest &request) {
  auto event = namedEvent(server, request);
  if (std::holds_alternative<HttpReply>(event))
    return std::get<HttpReply>(event);
  const QByteArray &message = std::get<QByteArray>(event);
  // A real server logs every event it feeds; ?log=0 plays one the log never got.
  if (request.query.queryItemValue(QStringLiteral("log")) != QStringLiteral("0"))
    server.logEvent(message);
  const int delivered = server.feed().push(QString::fromUtf8(message));
  // Which event it was, for a caller that accounts for every punch.
  const QJsonObject sent =
      QJsonDocument::fromJson(message).object().value(QStringLiteral("Event")).toObject();
  return json(200, {{QStringLiteral("ok"), true},
                    {QStringLiteral("delivered"), delivered},
                    {QStringLiteral("id"), sent.value(QStringLiteral("id"))},
                    {QStringLiteral("datetime"), sent.value(QStringLiteral("datetime"))}});
}

HttpReply logEvent(Server &server, const HttpRequest &request) {
  auto event = namedEvent(server, request);
  if (std::holds_alternative<HttpReply>(event))
    return std::get<HttpReply>(event);
  if (!server.logEvent(std::get<QByteArray>(event)))
    return bad(QStringLiteral("the body has no \"Event\" object"));
  return done();
}

QJsonObject recorded(const RecordedRequest &r) {
  QJsonArray headers;
  for (const auto &[name, value] : r.headers)
    headers.append(QJsonArray{QString::fromLatin1(name), QString::fromUtf8(value)});
  return QJsonObject{{QStringLiteral("method"), QString::fromLatin1(r.method)},
                     {QStringLiteral("path"), r.path},
                     {QStringLiteral("query"), r.query},
                     {QStringLiteral("headers"), headers},
                     {QStringLiteral("body"), QString::fromUtf8(r.body)}};
}

using Control = std::function<HttpReply(Server &, const HttpRequest &)>;

} // namespace

void addControlRoutes(Router &router, Server &server) {
  const auto add = [&router, &server](QByteArray method, const QString &path, Control control) {
    router.add(std::move(method), path, Router::Access::Open,
               [&server, control](const HttpRequest &request, const Router::Params &) {
                 return control(server, request);
               });
  };

  add("POST", QStringLiteral("/sim/event"), injectEvent);
  add("POST", QStringLiteral("/sim/log-event"), logEvent);
  add("POST", QStringLiteral("/sim/text"), [](Server &s, const HttpRequest &r) {
    return done(s.feed().push(QString::fromUtf8(r.received.body)));
  });
  add("POST", QStringLiteral("/sim/close"), [](Server &s, const HttpRequest &) {
    s.feed().closeAll();
    return done();
  });
  add("POST", QStringLiteral("/sim/abort"), [](Server &s, const HttpRequest &) {
    s.feed().abortAll();
    return done();
  });
  add("POST", QStringLiteral("/sim/half-open"), [](Server &s, const HttpRequest &) {
    s.feed().deafenAll();
    return done();
  });
  add("POST", QStringLiteral("/sim/fail-at"), [](Server &s, const HttpRequest &r) {
    const QString path = r.query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    const std::optional<qint64> status = number(r, QStringLiteral("status"), 100, 599);
    const qint64 count = number(r, QStringLiteral("count"), 1, 100000).value_or(1);
    if (path.isEmpty() || !status)
      return bad(QStringLiteral("?path=/api/...&status=N[&count=C] is required"));
    s.controls().failNextAt(path, static_cast<int>(*status), static_cast<int>(count));
    return done();
  });
  add("POST", QStringLiteral("/sim/stall"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> ms = number(r, QStringLiteral("ms"), 0, 3600000);
    if (!ms)
      return bad(QStringLiteral("?ms=N (0-3600000) is required"));
    // After this reply is written, or the caller would wait for the stall itself.
    QTimer::singleShot(0, &s, [&s, ms = static_cast<int>(*ms)] { s.stall(ms); });
    return done();
  });
  add("POST", QStringLiteral("/sim/clock"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> ms = number(r, QStringLiteral("offset-ms"), -864000000, 864000000);
    if (!ms)
      return bad(QStringLiteral("?offset-ms=N (within ten days) is required"));
    s.setClockOffset(*ms);
    return done();
  });
  add("POST", QStringLiteral("/sim/end-sessions"), [](Server &s, const HttpRequest &) {
    s.sessions().clear();
    return done();
  });
  add("POST", QStringLiteral("/sim/session-lifetime"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> ms = number(r, QStringLiteral("ms"), 0, 86400000);
    if (!ms)
      return bad(QStringLiteral("?ms=N (0 = until logout) is required"));
    s.sessions().setLifetime(static_cast<int>(*ms));
    return done();
  });
  add("POST", QStringLiteral("/sim/refuse"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> ms = number(r, QStringLiteral("ms"), 1, 3600000);
    if (!ms)
      return bad(QStringLiteral("?ms=N (1-3600000) is required"));
    // After this reply is written: the connection it goes out on is not cut, only new ones refused.
    QTimer::singleShot(0, &s, [&s, ms = static_cast<int>(*ms)] { s.refuseConnections(ms); });
    return done();
  });
  add("POST", QStringLiteral("/sim/restart"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> ms = number(r, QStringLiteral("ms"), 1, 3600000);
    if (!ms)
      return bad(QStringLiteral("?ms=N (1-3600000) is required"));
    // After this reply is written, or the caller would never hear that it worked.
    QTimer::singleShot(0, &s, [&s, ms = static_cast<int>(*ms)] { s.restart(ms); });
    return done();
  });
  add("POST", QStringLiteral("/sim/fail"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> status = number(r, QStringLiteral("status"), 100, 599);
    if (!status)
      return bad(QStringLiteral("?status=N (100-599) is required"));
    CannedReply canned{static_cast<int>(*status), r.received.body, false, {}};
    canned.withoutBody = r.query.queryItemValue(QStringLiteral("empty")) == u"1";
    if (canned.withoutBody && !canned.body.isEmpty())
      return bad(QStringLiteral("?empty=1 sends no body: give none"));
    const QString retryAfter = r.query.queryItemValue(QStringLiteral("retry-after"), QUrl::FullyDecoded);
    if (retryAfter.contains(u'\r') || retryAfter.contains(u'\n'))
      return bad(QStringLiteral("?retry-after= is one header value"));
    canned.retryAfter = retryAfter.toLatin1();
    s.controls().failNext(canned,
                          static_cast<int>(number(r, QStringLiteral("count"), 1, 1000000).value_or(1)));
    return done();
  });
  add("POST", QStringLiteral("/sim/fail-feed-start"), [](Server &s, const HttpRequest &r) {
    s.controls().failFeedStarts(static_cast<int>(number(r, QStringLiteral("count"), 1, 1000000).value_or(1)));
    return done();
  });
  add("POST", QStringLiteral("/sim/malform"), [](Server &s, const HttpRequest &r) {
    s.controls().malformNext(static_cast<int>(number(r, QStringLiteral("count"), 1, 1000000).value_or(1)));
    return done();
  });
  add("POST", QStringLiteral("/sim/delay"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> ms = number(r, QStringLiteral("ms"), 0, 600000);
    if (!ms)
      return bad(QStringLiteral("?ms=N (0-600000) is required"));
    const QString path = r.query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    if (path.isEmpty())
      s.setReplyDelay(static_cast<int>(*ms));
    else
      s.setPathDelay(path, static_cast<int>(*ms));
    return done();
  });
  add("POST", QStringLiteral("/sim/demo"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> ms = number(r, QStringLiteral("ms"), 0, 86400000);
    if (!ms)
      return bad(QStringLiteral("?ms=N (0 = off) is required"));
    s.setDemoMode(static_cast<int>(*ms));
    return done();
  });
  add("POST", QStringLiteral("/sim/frame-size"), [](Server &s, const HttpRequest &r) {
    const std::optional<qint64> bytes = number(r, QStringLiteral("bytes"), 1, 1 << 30);
    if (!bytes)
      return bad(QStringLiteral("?bytes=N (at least 1) is required"));
    s.feed().setOutgoingFrameSize(static_cast<quint64>(*bytes));
    return done();
  });
  add("POST", QStringLiteral("/sim/photo-format"), [](Server &s, const HttpRequest &r) {
    const QString format = r.query.queryItemValue(QStringLiteral("format")).toLower();
    if (format != u"jpeg" && format != u"png")
      return bad(QStringLiteral("?format=jpeg or ?format=png is required"));
    s.model().setPhotoFormat(format == u"png" ? PhotoFormat::Png : PhotoFormat::Jpeg);
    return done();
  });
  add("POST", QStringLiteral("/sim/trailing-slash"), [](Server &s, const HttpRequest &r) {
    const QString refuse = r.query.queryItemValue(QStringLiteral("refuse"));
    if (refuse != u"0" && refuse != u"1")
      return bad(QStringLiteral("?refuse=1 (2.9.10 and later, the default) or ?refuse=0 is required"));
    s.setRefuseTrailingSlash(refuse == u"1");
    return done();
  });
  add("POST", QStringLiteral("/sim/omit"), [](Server &s, const HttpRequest &r) {
    const QString member = r.query.queryItemValue(QStringLiteral("member"), QUrl::FullyDecoded);
    const auto list = [&r](const char *name) {
      return r.query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded).split(u',', Qt::SkipEmptyParts);
    };
    RowOmissions &omit = s.model().omit;
    if (member == u"device_type_id.name" && !list("devices").isEmpty()) {
      for (const QString &id : list("devices"))
        omit.deviceTypeName.insert(id);
    } else if (member == u"id" && !(list("users").isEmpty() && list("devices").isEmpty())) {
      for (const QString &id : list("users"))
        omit.eventIdUsers.insert(id);
      for (const QString &id : list("devices"))
        omit.eventIdDevices.insert(id);
    } else if (member == u"total") {
      omit.deviceListTotal = true;
    } else {
      return bad(QStringLiteral(
          "?member=device_type_id.name&devices=ID,..., ?member=id&users=ID,...[&devices=ID,...] "
          "or ?member=total"));
    }
    return done();
  });
  add("DELETE", QStringLiteral("/sim/omit"), [](Server &s, const HttpRequest &) {
    s.model().omit = RowOmissions();
    return done();
  });
  add("GET", QStringLiteral("/sim/requests"), [](Server &s, const HttpRequest &) {
    QJsonArray all;
    for (const RecordedRequest &r : s.requests())
      all.append(recorded(r));
    return HttpReply{200, QByteArrayLiteral("application/json"), {}, QJsonDocument(all).toJson()};
  });
  add("DELETE", QStringLiteral("/sim/requests"), [](Server &s, const HttpRequest &) {
    s.requests().clear();
    return done();
  });
  add("GET", QStringLiteral("/sim/state"), [](Server &s, const HttpRequest &) {
    return json(200, {{QStringLiteral("openWebSockets"), s.feed().openCount()},
                      {QStringLiteral("startedFeeds"), s.feed().startedCount()},
                      {QStringLiteral("lastSession"), s.sessions().last()},
                      {QStringLiteral("requests"), static_cast<int>(s.requests().size())}});
  });
}

} // namespace bs2sim
