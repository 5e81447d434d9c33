#pragma once

#include "Http.h"

#include <functional>
#include <optional>

namespace bs2sim {

// Maps a method and a path pattern to a handler. A pattern is split at '/'; a "*" segment matches
// any one segment, whose decoded text is handed to the handler in order.
class Router {
public:
  enum class Access { Open, Session }; // Session: a known "bs-session-id" is required
  using Params = QStringList;
  using Handler = std::function<HttpReply(const HttpRequest &, const Params &)>;

  struct Match {
    Access access;
    const Handler *handler; // null when the path is known but not for this method
    Params params;
  };

  void add(QByteArray method, const QString &pattern, Access access, Handler handler);
  // nullopt when no pattern matches the path.
  std::optional<Match> match(const HttpRequest &request) const;

private:
  struct Route {
    QByteArray method;
    QStringList pattern;
    Access access;
    Handler handler;
  };
  QList<Route> m_routes;
};

} // namespace bs2sim
