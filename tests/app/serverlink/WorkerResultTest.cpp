// The worker's one result type, and the error made of what a job raised.
#include "app/serverlink/WorkerResult.h"

#include "app/serverlink/ServerLinkValues.h"

#include "bs2api/BS2Errors.h"
#include "core/Exception.h"
#include "net/TransportError.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <stdexcept>
#include <variant>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TEST(WorkerResultTest, HoldsTheValueOrTheError) {
  const WorkerResult<int> nothing;
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(nothing.value(), 0);

  const WorkerResult<int> value(7);
  ASSERT_TRUE(value);
  EXPECT_EQ(value.value(), 7);
  EXPECT_THROW((void)value.error(), std::bad_variant_access);

  const WorkerResult<int> failed(WorkerError{WorkerError::Kind::Refused, u"no session"_s, std::nullopt});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, WorkerError::Kind::Refused);
  EXPECT_EQ(failed.error().text, u"no session"_s);
  EXPECT_THROW((void)failed.value(), std::bad_variant_access);
}

TEST(WorkerResultTest, AnExceptionBecomesItsKindWithItsMessage) {
  struct Case {
    const char *what;
    std::exception_ptr raised;
    WorkerError::Kind kind;
    QString text;
  } cases[] = {
      {"login refused", std::make_exception_ptr(bs2api::LoginRefused(u"Invalid Login"_s)),
       WorkerError::Kind::LoginRefused, u"Invalid Login"_s},
      {"HTTP status", std::make_exception_ptr(bs2api::HttpStatusError(500, u"HTTPProtocolError:500"_s)),
       WorkerError::Kind::HttpStatus, u"HTTPProtocolError:500"_s},
      {"busy server", std::make_exception_ptr(bs2api::ServerBusy(503, u"HTTPProtocolError:503"_s, 30s)),
       WorkerError::Kind::ServerBusy, u"HTTPProtocolError:503"_s},
      {"transport time-out",
       std::make_exception_ptr(
           net::TransportError(net::TransportKind::TimedOut, u"Timeout was reached"_s, 5000ms)),
       WorkerError::Kind::Transport, u"Timeout was reached"_s},
      {"other error", std::make_exception_ptr(Exception(u"The settings are not open"_s)),
       WorkerError::Kind::Other, u"The settings are not open"_s},
      {"std::exception", std::make_exception_ptr(std::runtime_error("out of range")),
       WorkerError::Kind::Other, u"out of range"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    try {
      std::rethrow_exception(c.raised);
    } catch (const std::exception &e) {
      const WorkerError error = fromException(e);
      EXPECT_EQ(error.kind, c.kind);
      EXPECT_EQ(error.text, c.text);
      EXPECT_FALSE(error.login.has_value()); // only a login test classifies for the operator
    }
  }
}

TEST(WorkerResultTest, AReplyCrossesThreadsAsAMetaType) {
  // What a queued connection does with it: copied through the meta-type system.
  const UpdateAnswer failed(
      WorkerError{WorkerError::Kind::Transport, u"Timeout was reached"_s, std::nullopt});
  const UpdateAnswer copy = QVariant::fromValue(failed).value<UpdateAnswer>();
  ASSERT_FALSE(copy);
  EXPECT_EQ(copy.error().kind, WorkerError::Kind::Transport);
  EXPECT_EQ(copy.error().text, u"Timeout was reached"_s);

  const UpdateAnswer release(std::optional<UpdateRelease>(UpdateRelease{u"2.1.0"_s, u"notes"_s}));
  const UpdateAnswer copied = QVariant::fromValue(release).value<UpdateAnswer>();
  ASSERT_TRUE(copied && copied.value());
  EXPECT_EQ(copied.value()->newest, u"2.1.0"_s);
}
