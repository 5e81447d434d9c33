#include "ApiCodes.h"
#include "Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace bs2sim {

QString sessionOf(const HttpRequest &request) {
  return QString::fromUtf8(request.received.header("bs-session-id"));
}

namespace {

HttpReply login(ApiContext context, const HttpRequest &request) {
  QJsonParseError error;
  const QJsonDocument body = QJsonDocument::fromJson(request.received.body, &error);
  if (error.error != QJsonParseError::NoError || !body.isObject())
    return api::badRequest(QStringLiteral("the body is not a JSON object"));
  const QJsonObject user = body.object().value(QStringLiteral("User")).toObject();
  const QJsonValue login = user.value(QStringLiteral("login_id"));
  const QJsonValue password = user.value(QStringLiteral("password"));
  if (!login.isString() || !password.isString())
    return api::badRequest(QStringLiteral("\"User\" needs \"login_id\" and \"password\""));
  if (login.toString() != context.model.adminLogin || password.toString() != context.model.adminPassword)
    return api::loginFailed();

  const QString session = context.sessions.open();
  // The administrator's user object as the server sends it with the login: every scalar as text.
  const QJsonObject admin{
      {QStringLiteral("user_id"), QStringLiteral("1")},
      {QStringLiteral("name"), QStringLiteral("Administrator")},
      {QStringLiteral("gender"), QStringLiteral("0")},
      {QStringLiteral("photo_exists"), QStringLiteral("false")},
      {QStringLiteral("pin_exists"), QStringLiteral("false")},
      {QStringLiteral("login_id"), context.model.adminLogin},
      {QStringLiteral("password_exists"), QStringLiteral("true")},
      {QStringLiteral("updated_count"), QStringLiteral("1")},
      {QStringLiteral("last_modified"), QStringLiteral("42")},
      {QStringLiteral("start_datetime"), QStringLiteral("2001-01-01T00:00:00.00Z")},
      {QStringLiteral("expiry_datetime"), QStringLiteral("2030-12-31T23:59:00.00Z")},
      {QStringLiteral("security_level"), QStringLiteral("0")},
      {QStringLiteral("display_duration"), QStringLiteral("0")},
      {QStringLiteral("display_count"), QStringLiteral("0")},
      {QStringLiteral("inherited"), QStringLiteral("true")},
      {QStringLiteral("user_group_id"), QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                                                    {QStringLiteral("name"), QStringLiteral("All Users")}}},
      {QStringLiteral("disabled"), QStringLiteral("false")},
      {QStringLiteral("expired"), QStringLiteral("false")},
      {QStringLiteral("idx_last_modified"), QStringLiteral("42")},
      {QStringLiteral("fingerprint_template_count"), QStringLiteral("0")},
      {QStringLiteral("face_count"), QStringLiteral("0")},
      {QStringLiteral("visual_face_count"), QStringLiteral("0")},
      {QStringLiteral("card_count"), QStringLiteral("0")},
      {QStringLiteral("access_groups"), QJsonArray()},
      {QStringLiteral("permission"),
       QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                   {QStringLiteral("name"), QStringLiteral("Administrator")},
                   {QStringLiteral("description"), QStringLiteral("Every operation")}}},
  };
  QJsonObject members{{QStringLiteral("User"), admin}};
  if (context.model.version)
    members.insert(QStringLiteral("version"), *context.model.version);
  HttpReply reply = successReply(members);
  reply.headers.append({QByteArrayLiteral("bs-session-id"), session.toUtf8()});
  return reply;
}

} // namespace

void addSessionRoutes(Router &router, ApiContext context) {
  router.add(
      "POST", QStringLiteral("/api/login"), Router::Access::Open,
      [context](const HttpRequest &request, const Router::Params &) { return login(context, request); });
  router.add("POST", QStringLiteral("/api/logout"), Router::Access::Session,
             [context](const HttpRequest &request, const Router::Params &) {
               context.sessions.close(sessionOf(request));
               return successReply();
             });
}

} // namespace bs2sim
