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

void ReplyControls::failNextAt(const QString &path, int status, int count) {
  for (int i = 0; i < count; ++i)
    m_pathFailures[path].append(
        errorReply(status, QString::number(status), QStringLiteral("Simulated failure")));
}

std::optional<HttpReply> ReplyControls::takeFailureAt(const QString &path) {
  const auto it = m_pathFailures.find(path);
  if (it == m_pathFailures.end() || it->isEmpty())
    return std::nullopt;
  HttpReply reply = it->takeFirst();
  if (it->isEmpty())
    m_pathFailures.erase(it);
  return reply;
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

void ReplyControls::setPathDelay(const QString &path, int ms) {
  if (ms <= 0)
    m_pathDelays.remove(path);
  else
    m_pathDelays.insert(path, ms);
}

} // namespace bs2sim
