// The maker's update service, as the program's update check sees it: POST
// /api/update-service/ultima_versio with basic authentication, answered from the fixture's "update".
#include "Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace bs2sim {
namespace {

HttpReply serviceReply(int status, const QJsonObject &body) {
  return HttpReply{
      status, QByteArrayLiteral("application/json"), {}, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

HttpReply refusal(int status, const QString &message) {
  return serviceReply(status, {{QStringLiteral("result"), false},
                               {QStringLiteral("status"), QString::number(status)},
                               {QStringLiteral("message"), message}});
}

bool authorised(const QJsonObject &service, const HttpRequest &request) {
  const QByteArray expected =
      "Basic " +
      (QStringLiteral("admin:") + service.value(QStringLiteral("password")).toString()).toUtf8().toBase64();
  return request.received.header("authorization") == expected;
}

HttpReply ultimaVersio(const Model &model, const HttpRequest &request) {
  if (!model.update.has_value())
    return refusal(404, QStringLiteral("No update service in this data set"));
  const QJsonObject &service = *model.update;
  if (!authorised(service, request)) {
    HttpReply reply = refusal(401, QStringLiteral("Unauthorized"));
    reply.headers.append(
        {QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Basic realm=\"update\"")});
    return reply;
  }
  QJsonParseError error;
  const QJsonDocument body = QJsonDocument::fromJson(request.received.body, &error);
  if (error.error != QJsonParseError::NoError || !body.object().value(QStringLiteral("aplicacio")).isString())
    return refusal(400, QStringLiteral("The body must be {\"aplicacio\":\"<name>\"}"));

  const int status = service.value(QStringLiteral("http_status")).toInt(200);
  if (service.value(QStringLiteral("reply")).isObject())
    return serviceReply(status, service.value(QStringLiteral("reply")).toObject());
  const QJsonValue result = service.value(QStringLiteral("result"));
  QJsonObject reply{{QStringLiteral("result"), result.isUndefined() ? QJsonValue(true) : result}};
  for (const QString &member : {QStringLiteral("status"), QStringLiteral("message")})
    if (service.contains(member))
      reply.insert(member, service.value(member));
  const bool failed = result.toString().compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0 ||
                      (result.isBool() && !result.toBool()) || (result.isDouble() && result.toDouble() == 0);
  if (!failed)
    reply.insert(QStringLiteral("rows"),
                 QJsonArray{QJsonObject{{QStringLiteral("actualitzacio"),
                                         service.value(QStringLiteral("actualitzacio")).toString()}}});
  return serviceReply(status, reply);
}

} // namespace

void addUpdateRoutes(Router &router, ApiContext context) {
  router.add("POST", QStringLiteral("/api/update-service/ultima_versio"), Router::Access::Open,
             [context](const HttpRequest &request, const Router::Params &) {
               return ultimaVersio(context.model, request);
             });
}

} // namespace bs2sim
