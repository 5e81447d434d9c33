#include "ApiCodes.h"
#include "Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace bs2sim {
namespace {

// The device as served: without its type's name when that is asked for.
QJsonObject served(const Model &model, QJsonObject device) {
  if (model.omit.deviceTypeName.contains(device.value(QStringLiteral("id")).toString())) {
    QJsonObject type = device.value(QStringLiteral("device_type_id")).toObject();
    type.remove(QStringLiteral("name"));
    device.insert(QStringLiteral("device_type_id"), type);
  }
  return device;
}

HttpReply list(const Model &model) {
  QJsonArray rows;
  for (const QJsonObject &device : model.devices)
    rows.append(served(model, device));
  QJsonObject collection{{QStringLiteral("rows"), rows}};
  if (!model.omit.deviceListTotal)
    collection.insert(QStringLiteral("total"), QString::number(rows.size()));
  return successReply({{QStringLiteral("DeviceCollection"), collection}});
}

// Changes the members that the body's "Device" object names; the id stays.
HttpReply update(Model &model, const QString &id, const QByteArray &body) {
  QJsonObject *device = model.findDevice(id);
  if (!device)
    return api::notFound(QStringLiteral("Device ") + id);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return api::badRequest(QStringLiteral("the body is not a JSON object"));
  const QJsonValue changes = doc.object().value(QStringLiteral("Device"));
  if (!changes.isObject())
    return api::badRequest(QStringLiteral("the body has no \"Device\" object"));
  const QJsonObject fields = changes.toObject();
  for (auto it = fields.begin(); it != fields.end(); ++it)
    if (it.key() != u"id")
      device->insert(it.key(), it.value());
  return successReply();
}

} // namespace

void addDeviceRoutes(Router &router, ApiContext context) {
  router.add("GET", QStringLiteral("/api/devices"), Router::Access::Session,
             [context](const HttpRequest &, const Router::Params &) { return list(context.model); });
  router.add("GET", QStringLiteral("/api/devices/*/config"), Router::Access::Session,
             [context](const HttpRequest &, const Router::Params &params) {
               const QJsonObject *device = context.model.findDevice(params.at(0));
               if (!device)
                 return api::notFound(QStringLiteral("Device ") + params.at(0));
               return successReply({{QStringLiteral("Device"), served(context.model, *device)}});
             });
  router.add("PUT", QStringLiteral("/api/devices/*"), Router::Access::Session,
             [context](const HttpRequest &request, const Router::Params &params) {
               return update(context.model, params.at(0), request.received.body);
             });
}

} // namespace bs2sim
