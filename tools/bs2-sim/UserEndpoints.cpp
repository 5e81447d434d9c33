#include "ApiCodes.h"
#include "Endpoints.h"

namespace bs2sim {

void addUserRoutes(Router &router, ApiContext context) {
  router.add("GET", QStringLiteral("/api/users/*"), Router::Access::Session,
             [context](const HttpRequest &, const Router::Params &params) {
               const std::optional<QJsonObject> user = context.model.servedUser(params.at(0));
               if (!user)
                 return api::notFound(QStringLiteral("User ") + params.at(0));
               return successReply({{QStringLiteral("User"), *user}});
             });
}

} // namespace bs2sim
