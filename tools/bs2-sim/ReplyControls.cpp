#include "ReplyControls.h"

namespace bs2sim {

void ReplyControls::failNext(int status, QByteArray body, int count) {
  failNext(CannedReply{status, std::move(body), false, {}}, count);
}

void ReplyControls::failNext(const CannedReply &canned, int count) {
  HttpReply reply =
      canned.withoutBody ? HttpReply{canned.status, {}, {}, {}}
      : canned.body.isEmpty()
          ? errorReply(canned.status, QString::number(canned.status), QStringLiteral("Simulated failure"))
          : HttpReply{canned.status, QByteArrayLiteral("application/json;charset=UTF-8"), {}, canned.body};
  if (!canned.retryAfter.isEmpty())
    reply.headers.append({QByteArrayLiteral("Retry-After"), canned.retryAfter});
  for (int i = 0; i < count; ++i)
    m_failures.append(reply);
}

std::optional<HttpReply> ReplyControls::takeFailure() {
  if (m_failures.isEmpty())
    return std::nullopt;
  return m_failures.takeFirst();
}

bool ReplyControls::takeFeedStartFailure() {
  if (m_feedStartFailures == 0)
    return false;
  --m_feedStartFailures;
  return true;
}

void ReplyControls::malformIfDue(HttpReply &reply) {
  if (m_malformed == 0)
    return;
  --m_malformed;
  // Cut in half, an object loses its closing brace; an empty body becomes a stray brace.
  reply.body = reply.body.isEmpty() ? QByteArrayLiteral("{")
                                    : reply.body.left(std::max<qsizetype>(1, reply.body.size() / 2));
}

} // namespace bs2sim
