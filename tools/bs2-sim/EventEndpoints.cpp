#include "Endpoints.h"

namespace bs2sim {

void addEventRoutes(Router &router, ApiContext context) {
  router.add("POST", QStringLiteral("/api/events/start"), Router::Access::Session,
             [context](const HttpRequest &request, const Router::Params &) {
               context.sessions.setFeedStarted(sessionOf(request), true);
               return successReply();
             });
  router.add("POST", QStringLiteral("/api/events/stop"), Router::Access::Session,
             [context](const HttpRequest &request, const Router::Params &) {
               context.sessions.setFeedStarted(sessionOf(request), false);
               return successReply();
             });
}

} // namespace bs2sim
