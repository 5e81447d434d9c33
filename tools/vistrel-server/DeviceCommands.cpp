// devices list, get and set.
#include "vistrel-server/CommandSupport.h"
#include "vistrel-server/Commands.h"

#include "bs2api/BS2_API_Socket_D12.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Sets the dotted member path of object to value, making the member objects on the way.
void setMember(QJsonObject &object, const QStringList &path, const QString &value) {
  if (path.size() == 1) {
    object.insert(path.first(), value);
    return;
  }
  QJsonObject inner = object.value(path.first()).toObject();
  setMember(inner, path.mid(1), value);
  object.insert(path.first(), inner);
}

QString deviceBody(const Invocation &invocation) {
  const QStringList assignments = invocation.positional().mid(1);
  const std::optional<QString> bodyFile = invocation.value(u"--body"_s);
  if (bodyFile && !assignments.isEmpty())
    throw UsageError(u"give FIELD=VALUE or --body, not both"_s);
  if (bodyFile) {
    const QByteArray body = readInput(*bodyFile, 1024 * 1024);
    json::Value parsed;
    try {
      parsed = json::Value::parse(QByteArrayView(body));
    } catch (const Exception &e) {
      throw Exception(u"the body in "_s + *bodyFile + u" is not JSON: "_s + e.message());
    }
    if (!parsed.isObject() || !parsed.member("Device") || !parsed.member("Device")->isObject())
      throw Exception(u"the body in "_s + *bodyFile + u" must be a JSON object {\"Device\": {...}}"_s);
    return QString::fromUtf8(body);
  }
  if (assignments.isEmpty())
    throw UsageError(u"nothing to change: give FIELD=VALUE or --body FILE"_s);
  QJsonObject device;
  for (const QString &assignment : assignments) {
    const qsizetype equals = assignment.indexOf(u'=');
    const QStringList path = assignment.left(equals).split(u'.');
    if (equals <= 0 ||
        std::any_of(path.begin(), path.end(), [](const QString &part) { return part.isEmpty(); }))
      throw UsageError(u"\""_s + assignment + u"\" is not FIELD=VALUE"_s);
    if (path.first() == u"id"_s)
      throw UsageError(u"a device's id cannot be changed"_s);
    setMember(device, path, assignment.mid(equals + 1));
  }
  return QString::fromUtf8(QJsonDocument(QJsonObject{{u"Device"_s, device}}).toJson(QJsonDocument::Compact));
}

QString keysText(const TDevice &device) {
  QStringList keys;
  for (const TTnaKey &key : device.tnaKeys)
    keys.append(QString::number(key.Key) + u' ' + key.Name + (key.Enabled ? QString() : u" (off)"_s));
  return keys.join(u", "_s);
}

} // namespace

int runDevicesList(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  TResponse response;
  TDevices devices;
  invocation.api().getDevicesList(response, devices);
  if (!response.ok)
    refused(u"the device list"_s, response.message, response.code);
  Output out(invocation.format(), {"id", "name", "status", "type", "group"});
  for (const TDevice &d : devices.device)
    out.row({d.Id, d.Name, QString::number(d.Status), d.DeviceType.Name, d.DeviceGroup.Name});
  out.finish();
  return kExitDone;
}

int runDevicesGet(Invocation &invocation) {
  invocation.expectArguments(1, u"the device's ID"_s);
  const QString id = invocation.positional().first();
  TResponse response;
  TDevice device;
  rethrowNotFound([&] { invocation.api().getDevice(response, device, id); }, u"device "_s + id);
  if (!response.ok)
    refused(u"device "_s + id, response.message, response.code);
  if (device.Id.isEmpty())
    throw Exception(u"the server sent no device "_s + id);
  Output out(invocation.format(), {"id", "name", "status", "type_id", "type", "group_id", "group", "tna_mode",
                                   "tna_keys", "version", "lan"});
  out.setVertical(true);
  out.row({device.Id, device.Name, QString::number(device.Status), device.DeviceType.Id,
           device.DeviceType.Name, device.DeviceGroup.Id, device.DeviceGroup.Name, device.TnaMode,
           keysText(device), device.Version, device.Lan});
  out.finish();
  return kExitDone;
}

int runDevicesSet(Invocation &invocation) {
  if (invocation.positional().isEmpty())
    throw UsageError(u"missing the device's ID"_s);
  const QString id = invocation.positional().first();
  const QString body = deviceBody(invocation);
  TResponse response;
  rethrowNotFound([&] { invocation.api().putDevice(response, id, body); }, u"device "_s + id);
  if (!response.ok)
    refused(u"the change of device "_s + id, response.message, response.code);
  return kExitDone;
}

} // namespace cli
