// The event log page by page against the simulator: the queries sent, events that share a moment
// across a page's edge, the bounds, refusals, and the download of an export's file.
#include "SimFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The built-in log: 24 events on 19 December 2026, one every 20 minutes from 07:30 UTC.
const QString kDay = u"2026-12-19T00:00:00Z"_s;
const QString kDayEnd = u"2026-12-19T23:59:59Z"_s;

QByteArray loggedEvent(const QString &id, const QString &datetime) {
  return QJsonDocument(
             QJsonObject{{u"Event"_s, QJsonObject{{u"id"_s, id},
                                                  {u"datetime"_s, datetime},
                                                  {u"server_datetime"_s, datetime},
                                                  {u"hint"_s, id},
                                                  {u"device_id"_s, QJsonObject{{u"id"_s, u"9"_s}}}}}})
      .toJson(QJsonDocument::Compact);
}

} // namespace

class EventPages : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }

  // The ids handed out, in order.
  QStringList search(const bs2api::EventFilter &filter, int pageSize, qint64 most = 0) {
    QStringList ids;
    pages.clear();
    handed = api.searchEventPages(
        response, filter, pageSize, most,
        [&](const json::Value &row) {
          ids.append(row.member("id")->text());
          return true;
        },
        [&](qint64 rows) { pages.append(rows); });
    return ids;
  }

  QStringList bodies() const {
    QStringList found;
    for (const bs2sim::RecordedRequest &r : requestsTo(u"/api/events/search"_s))
      found.append(QString::fromUtf8(r.body));
    return found;
  }

  static QStringList range(int first, int last) {
    QStringList ids;
    for (int i = first; i <= last; ++i)
      ids.append(QString::number(i));
    return ids;
  }

  TResponse response;
  QList<qint64> pages;
  qint64 handed = -1;
};

TEST_F(EventPages, QueryHoldsOnlyTheConditionsGiven) {
  const struct {
    const char *name;
    bs2api::EventFilter filter;
    QString conditions;
    QString order;
  } cases[] = {
      {"window only",
       {u"2026-12-19T08:00:00+01:00"_s, kDayEnd, {}, {}, {}, false},
       uR"({"column":"datetime","operator":3,"values":["2026-12-19T07:00:00.000Z","2026-12-19T23:59:59.000Z"]})"_s,
       u"false"_s},
      {"every condition, newest first",
       {kDay, kDayEnd, {u"541530001"_s, u"541530002"_s}, u"2"_s, {u"4867"_s, u"4865"_s}, true},
       uR"({"column":"datetime","operator":3,"values":["2026-12-19T00:00:00.000Z","2026-12-19T23:59:59.000Z"]},)"_s
       uR"({"column":"device_id.id","operator":2,"values":["541530001","541530002"]},)"_s
       uR"({"column":"user_id.user_id","operator":0,"values":["2"]},)"_s
       uR"({"column":"event_type_id.code","operator":2,"values":["4867","4865"]})"_s,
       u"true"_s},
      {"ids are quoted text",
       {kDay, kDayEnd, {u"1\"]},{\"x"_s}, u"a\\b"_s, {}, false},
       uR"({"column":"datetime","operator":3,"values":["2026-12-19T00:00:00.000Z","2026-12-19T23:59:59.000Z"]},)"_s
       uR"({"column":"device_id.id","operator":2,"values":["1\"]},{\"x"]},)"_s
       uR"({"column":"user_id.user_id","operator":0,"values":["a\\b"]})"_s,
       u"false"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sim.clearRequests();
    search(c.filter, 50);
    EXPECT_TRUE(response.ok) << response.message.toStdString();
    ASSERT_EQ(bodies().size(), 1);
    EXPECT_EQ(bodies().first(), uR"({"Query":{"limit":50,"conditions":[)"_s + c.conditions +
                                    uR"(],"orders":[{"column":"datetime","descending":)"_s + c.order +
                                    u"}]}}"_s);
  }
}

TEST_F(EventPages, EveryEventOnceInTimeOrderWhateverThePageSize) {
  for (const int pageSize : {1, 5, 23, 24, 25, 1000}) {
    SCOPED_TRACE(pageSize);
    sim.clearRequests();
    EXPECT_EQ(search({kDay, kDayEnd, {}, {}, {}, false}, pageSize), range(1, 24));
    EXPECT_EQ(handed, 24);
    EXPECT_EQ(pages.last(), 24);
    // A page is asked for until one comes back short.
    EXPECT_EQ(bodies().size(), 24 / pageSize + 1);
  }
  QStringList newest = search({kDay, kDayEnd, {}, {}, {}, true}, 5);
  QStringList expected = range(1, 24);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(newest, expected);
}

TEST_F(EventPages, TheNextPageStartsAtTheLastEventsMoment) {
  search({kDay, kDayEnd, {}, {}, {}, false}, 5);
  const QStringList sent = bodies();
  ASSERT_GE(sent.size(), 2);
  // Event 5 is at 08:50: the second page's window starts there.
  EXPECT_TRUE(sent[1].contains(uR"("values":["2026-12-19T08:50:00.000Z","2026-12-19T23:59:59.000Z"])"_s))
      << sent[1].toStdString();

  // Newest first, the window's end moves: event 20 is at 13:50.
  sim.clearRequests();
  search({kDay, kDayEnd, {}, {}, {}, true}, 5);
  EXPECT_TRUE(
      bodies().value(1).contains(uR"("values":["2026-12-19T00:00:00.000Z","2026-12-19T13:50:00.000Z"])"_s))
      << bodies().value(1).toStdString();
  // It asks for a page's worth of new events besides the one it repeats.
  EXPECT_TRUE(bodies().value(1).startsWith(uR"({"Query":{"limit":6,)"_s)) << bodies().value(1).toStdString();
}

TEST_F(EventPages, EventsSharingAMomentAcrossAPageEdgeComeOnce) {
  // Seven events at one moment, then three at the next, after the built-in day.
  for (int i = 0; i < 7; ++i)
    sim.logEvent(loggedEvent(QString::number(100 + i), u"2026-12-21T10:00:00.00Z"_s));
  for (int i = 0; i < 3; ++i)
    sim.logEvent(loggedEvent(QString::number(200 + i), u"2026-12-21T10:00:01.00Z"_s));
  const bs2api::EventFilter filter{u"2026-12-21T00:00:00Z"_s, u"2026-12-22T00:00:00Z"_s, {}, {}, {}, false};
  const QStringList all = range(100, 106) + range(200, 202);
  for (const int pageSize : {1, 2, 3, 4, 6, 7, 8, 10, 11}) {
    SCOPED_TRACE(pageSize);
    EXPECT_EQ(search(filter, pageSize), all);
  }
  // A page of nothing but one moment is asked for again with twice the rows: two new and the two
  // repeated ones, then eight.
  sim.clearRequests();
  search(filter, 2);
  EXPECT_TRUE(bodies().value(1).startsWith(uR"({"Query":{"limit":4,)"_s)) << bodies().value(1).toStdString();
  EXPECT_TRUE(bodies().value(2).startsWith(uR"({"Query":{"limit":8,)"_s)) << bodies().value(2).toStdString();
}

TEST_F(EventPages, BoundsStopTheSearch) {
  EXPECT_EQ(search({kDay, kDayEnd, {}, {}, {}, false}, 5, 7), range(1, 7));
  EXPECT_EQ(handed, 7);
  // The last page asks only for what is still wanted, besides the event it repeats.
  EXPECT_TRUE(bodies().last().startsWith(uR"({"Query":{"limit":3,)"_s)) << bodies().last().toStdString();

  QStringList newest = search({kDay, kDayEnd, {}, {}, {}, true}, 100, 10);
  EXPECT_EQ(newest.size(), 10);
  EXPECT_EQ(newest.first(), u"24"_s);
  EXPECT_EQ(newest.last(), u"15"_s);

  // The consumer may stop at any row.
  int seen = 0;
  EXPECT_EQ(api.searchEventPages(response, {kDay, kDayEnd, {}, {}, {}, false}, 5, 0,
                                 [&](const json::Value &) { return ++seen < 3; }),
            3);
}

TEST_F(EventPages, FiltersReachTheServer) {
  const QStringList atOneDevice = search({kDay, kDayEnd, {u"541530002"_s}, {}, {}, false}, 3);
  EXPECT_EQ(atOneDevice, (QStringList{u"2"_s, u"5"_s, u"8"_s, u"11"_s, u"14"_s, u"17"_s, u"20"_s, u"23"_s}));
  EXPECT_EQ(search({kDay, kDayEnd, {}, {}, {u"20480"_s}, false}, 3),
            (QStringList{u"6"_s, u"12"_s, u"18"_s, u"24"_s}));
}

TEST_F(EventPages, ARefusedPageEndsTheSearchWithTheServersReason) {
  // The second page is refused: the first one's rows are out, and the reason is in the response.
  QStringList ids;
  handed =
      api.searchEventPages(response, {kDay, kDayEnd, {}, {}, {}, false}, 5, 0, [&](const json::Value &row) {
        if (ids.isEmpty())
          sim.failNext(401, R"({"Response": {"code": "10", "message": "Login required."}})");
        ids.append(row.member("id")->text());
        return true;
      });
  EXPECT_EQ(ids, range(1, 5));
  EXPECT_EQ(handed, 5);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.message, u"Login required."_s);
}

TEST_F(EventPages, BadInputAndBadRepliesRaise) {
  QStringList ids;
  const auto keep = [&](const json::Value &row) {
    ids.append(row.member("id")->text());
    return true;
  };
  EXPECT_EQ(raised([&] {
              api.searchEventPages(response, {u"today"_s, kDayEnd, {}, {}, {}, false}, 5, 0, keep);
            }),
            u"'today' is not a valid ISO 8601 date-time value"_s);
  EXPECT_EQ(raised([&] {
              api.searchEventPages(response, {kDay, kDayEnd, {}, {}, {}, false}, 0, 0, keep);
            }),
            u"The page size must be at least 1, not 0"_s);
  EXPECT_TRUE(sim.requests().isEmpty());

  // A full page whose last event is earlier than the window's start: the server is not ordering.
  sim.failNext(200, R"({"EventCollection": {"rows": [{"id": "1", "datetime": "2026-12-19T09:00:00.00Z"},)"
                    R"({"id": "2", "datetime": "2026-12-18T09:00:00.00Z"}]}, "Response": {"code": "0"}})");
  EXPECT_EQ(raised([&] {
              api.searchEventPages(response, {kDay, kDayEnd, {}, {}, {}, false}, 2, 0, keep);
            }),
            u"The server's events are not in time order (2026-12-18T09:00:00.00Z after "
            u"2026-12-19T00:00:00.000Z)"_s);
  sim.failNext(500);
  EXPECT_EQ(raised([&] {
              api.searchEventPages(response, {kDay, kDayEnd, {}, {}, {}, false}, 2, 0, keep);
            }),
            u"HTTPProtocolError:500"_s);
}

TEST_F(EventPages, AnExportsFileIsDownloadedFromThisServerOnly) {
  const QString uri = api.getEventsExport(response, kDay, kDayEnd, u"all"_s, u"all"_s, 0);
  ASSERT_FALSE(uri.isEmpty());
  EXPECT_EQ(api.downloadExport(uri), sim.exportedFile(uri));
  EXPECT_EQ(last().path, uri);
  EXPECT_EQ(last().header("bs-session-id"), api.bs_session_id.toUtf8());
  // The same server written out in full is the same server.
  EXPECT_EQ(api.downloadExport(u"http://127.0.0.1:"_s + portText + uri), sim.exportedFile(uri));

  const QString elsewhere[] = {u"http://example.org"_s + uri, u"//127.0.0.2:"_s + portText + uri,
                               u"https://127.0.0.1:"_s + portText + uri, u"http://127.0.0.1:1"_s + uri,
                               QString()};
  sim.clearRequests();
  for (const QString &address : elsewhere)
    EXPECT_EQ(raised([&] { api.downloadExport(address); }),
              u"The export's address \""_s + address + u"\" is not on the server "_s + api.url);
  EXPECT_TRUE(sim.requests().isEmpty());

  EXPECT_EQ(raised([&] { api.downloadExport(u"/download/none.csv"_s); }), u"HTTPProtocolError:404"_s);
  TResponse loggedOut;
  api.Logout(loggedOut);
  EXPECT_EQ(raised([&] { api.downloadExport(uri); }), u"HTTPProtocolError:401"_s);
}
