#include "net/AbortSwitch.h"
#include "TinyHttpServer.h"
#include "core/Exception.h"
#include "net/HttpClient.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using net::AbortSwitch;
using net::HttpClient;
using net::Method;
using net::Request;

namespace {

Request getFrom(const TinyHttpServer &server, const QString &path) {
  Request request;
  request.method = Method::Get;
  request.url = server.baseUrl() + path;
  return request;
}

std::optional<QString> failureOf(HttpClient &client, const Request &request) {
  try {
    client.execute(request);
  } catch (const Exception &e) {
    return e.message();
  }
  return std::nullopt;
}

} // namespace

TEST(AbortSwitch, TrippingEndsACallTheServerNeverAnswers) {
  TinyHttpServer server;
  server.setReply({200, {}, {}, true}); // reads the request, never answers
  HttpClient client;                    // the client's own time-outs: 30 s for the whole request
  auto abort = std::make_shared<AbortSwitch>();
  client.setAbortSwitch(abort);

  std::thread closer([&] {
    const QDeadlineTimer deadline(10000);
    while (server.requests().isEmpty() && !deadline.hasExpired())
      QThread::msleep(5);
    abort->trip();
  });
  QElapsedTimer clock;
  clock.start();
  const std::optional<QString> failure = failureOf(client, getFrom(server, u"/stuck"_s));
  closer.join();
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(failure.has_value());
  // Far below the 30 s the call would otherwise have waited (wide: CI machines are slow).
  EXPECT_LT(clock.elapsed(), 10000);
}

TEST(AbortSwitch, ATrippedSwitchSendsNothingMoreAndAnUntrippedOneChangesNothing) {
  TinyHttpServer server;
  HttpClient client;
  auto abort = std::make_shared<AbortSwitch>();
  client.setAbortSwitch(abort);
  // Not tripped: calls run and share one connection as before.
  EXPECT_EQ(failureOf(client, getFrom(server, u"/a"_s)), std::nullopt);
  EXPECT_EQ(failureOf(client, getFrom(server, u"/b"_s)), std::nullopt);
  EXPECT_EQ(server.connections(), 1);

  abort->trip();
  EXPECT_TRUE(failureOf(client, getFrom(server, u"/c"_s)).has_value());
  HttpClient other; // a client without the switch is not affected
  EXPECT_EQ(failureOf(other, getFrom(server, u"/d"_s)), std::nullopt);
  const QList<SeenRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen.last().target, QByteArray("/d"));
}

TEST(AbortSwitch, ABranchEndsItsOwnCallAloneAndEndsWithItsTrunk) {
  TinyHttpServer stuck;
  stuck.setReply({200, {}, {}, true}); // reads the request, never answers
  TinyHttpServer answering;
  auto trunk = std::make_shared<AbortSwitch>();

  const struct {
    const char *what;
    bool tripTrunk; // else the branch alone
  } cases[] = {{"the branch tripped", false}, {"the trunk tripped", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tripTrunk)
      trunk = std::make_shared<AbortSwitch>();
    HttpClient branched;
    const std::shared_ptr<AbortSwitch> branch = AbortSwitch::branch(trunk);
    branched.setAbortSwitch(branch);
    HttpClient other; // another client on the trunk
    other.setAbortSwitch(trunk);

    const int before = int(stuck.requests().size());
    std::thread tripper([&] {
      const QDeadlineTimer deadline(10000);
      while (stuck.requests().size() == before && !deadline.hasExpired())
        QThread::msleep(5);
      (c.tripTrunk ? trunk : branch)->trip();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(failureOf(branched, getFrom(stuck, u"/stuck"_s)).has_value());
    tripper.join();
    EXPECT_LT(clock.elapsed(), 10000); // far below the client's 30 s
    EXPECT_TRUE(branch->tripped());
    // The trunk's other calls go on only when the branch alone was tripped.
    EXPECT_EQ(failureOf(other, getFrom(answering, u"/other"_s)).has_value(), c.tripTrunk);
    EXPECT_EQ(trunk->tripped(), c.tripTrunk);
  }
}

TEST(AbortSwitch, AClientGivenAnotherSwitchCallsOnWithIt) {
  TinyHttpServer server;
  HttpClient client;
  auto trunk = std::make_shared<AbortSwitch>();
  client.setAbortSwitch(trunk);
  EXPECT_EQ(failureOf(client, getFrom(server, u"/a"_s)), std::nullopt);
  {
    // A branch for one call, tripped afterwards: the client is back on its trunk and unharmed.
    const std::shared_ptr<AbortSwitch> branch = AbortSwitch::branch(trunk);
    client.setAbortSwitch(branch);
    EXPECT_EQ(failureOf(client, getFrom(server, u"/b"_s)), std::nullopt);
    client.setAbortSwitch(trunk);
    branch->trip();
  }
  EXPECT_EQ(failureOf(client, getFrom(server, u"/c"_s)), std::nullopt);
  EXPECT_EQ(server.requests().size(), 3);
}
