#include "Router.h"

namespace bs2sim {

void Router::add(QByteArray method, const QString &pattern, Access access, Handler handler) {
  m_routes.append(
      Route{std::move(method), pattern.split(u'/', Qt::SkipEmptyParts), access, std::move(handler)});
}

std::optional<Router::Match> Router::match(const HttpRequest &request) const {
  std::optional<Match> pathOnly;
  for (const Route &route : m_routes) {
    if (route.pattern.size() != request.segments.size())
      continue;
    Params params;
    bool same = true;
    for (qsizetype i = 0; i < route.pattern.size() && same; ++i) {
      if (route.pattern[i] == u"*")
        params.append(request.segments[i]);
      else
        same = route.pattern[i] == request.segments[i];
    }
    if (!same)
      continue;
    if (route.method == request.received.method)
      return Match{route.access, &route.handler, params};
    if (!pathOnly)
      pathOnly = Match{route.access, nullptr, {}};
  }
  return pathOnly;
}

} // namespace bs2sim
