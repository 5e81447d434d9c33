// TDM_BS2API: one user with photo, the device list, one device and a device change.
#include "bs2api/BS2_API_Socket_D12.h"

#include "bs2api/BS2Reply.h"
#include "bs2api/BS2Url.h"
#include "bs2records/ValueRules.h"
#include "net/HttpClient.h"

using namespace Qt::StringLiterals;
using bs2api::emptyObject;
using bs2api::guarded;
using bs2api::pathSegment;

json::Value TDM_BS2API::getUser(TResponse &response, TUser &usr, const QString &t_user_id) {
  return getUser(response, usr, t_user_id, TUser::PhotoAs::Text);
}

json::Value TDM_BS2API::getUser(TResponse &response, TUser &usr, const QString &t_user_id,
                                TUser::PhotoAs photo) {
  return guarded([&] {
    const json::Value reply =
        restObject(net::Method::Get, u"users/"_s + pathSegment(t_user_id), std::nullopt);
    // The user is loaded before the check: an error reply without "User" leaves usr as it was.
    for (const json::Member &member : reply.members()) {
      if (member.nameIs("User"))
        usr.Load(member.value(), photo);
    }
    CheckResponse(response, reply);
    return reply;
  });
}

QString TDM_BS2API::getUser(const QString &t_user_id) {
  return guarded([&] {
    const QByteArray body =
        send(sessionRequest(net::Method::Get, url + u"users/"_s + pathSegment(t_user_id), std::nullopt)).body;
    std::optional<json::Value> user;
    try {
      user = json::Value::parse(QByteArrayView(body)).member("User");
    } catch (const json::ParseError &) {
      // not JSON: no "User" either
    }
    if (!user)
      throw Exception(u"ERROR: JSON->"_s + QString::fromUtf8(body));
    return user->toCompact();
  });
}

json::Value TDM_BS2API::getDevices(TResponse &response, const QString &dev_id) {
  return guarded([&] {
    const QString path = dev_id.isEmpty() ? u"devices"_s : u"devices/"_s + pathSegment(dev_id) + u"/config"_s;
    const json::Value reply = restObject(net::Method::Get, path, std::nullopt);
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::getDevicesList(TResponse &response, TDevices &devices) {
  return guarded([&] {
    const json::Value reply = getDevices(response, QString());
    if (!response.ok)
      return emptyObject();
    if (!reply.has("DeviceCollection"))
      return reply;
    if (bs2::toInteger(bs2::requiredMember(reply, "DeviceCollection.total")) <= 0)
      return reply;
    const json::Value rows = bs2::requiredMember(reply, "DeviceCollection.rows");
    if (!rows.isArray())
      throw Exception(u"\"DeviceCollection.rows\" is not an array"_s);
    for (const json::Value &row : rows.elements()) {
      // Appended before the load: a device that fails to load stays as far as it was filled.
      devices.device.emplace_back();
      devices.device.back().Load(row);
    }
    return reply;
  });
}

json::Value TDM_BS2API::getDevicesListByRow(TResponse &response, RowsRead<TDevice> &devices) {
  return guarded([&] {
    const json::Value reply = getDevices(response, QString());
    if (!response.ok)
      return emptyObject();
    const std::optional<json::Value> collection = reply.member("DeviceCollection");
    if (!collection)
      return reply;
    const std::optional<json::Value> rows = collection->member("rows");
    if (!rows) {
      const std::optional<json::Value> total = collection->member("total");
      if (total && bs2::tryInteger(*total).value_or(0) > 0)
        throw Exception(u"Required member \"DeviceCollection.rows\" is missing"_s);
      return reply;
    }
    if (!rows->isArray())
      throw Exception(u"\"DeviceCollection.rows\" is not an array"_s);
    for (const json::Value &row : rows->elements()) {
      RowRead<TDevice> &read = devices.rows.emplace_back();
      const QStringList unread = read.record.loadReadable(row);
      if (!unread.isEmpty())
        read.error = unread.join(u"; "_s);
    }
    return reply;
  });
}

json::Value TDM_BS2API::getDevice(TResponse &response, TDevice &device, const QString &dev_id) {
  return guarded([&] {
    const json::Value reply = getDevices(response, dev_id);
    if (!response.ok)
      return emptyObject();
    if (const std::optional<json::Value> found = reply.member("Device"))
      device.Load(*found);
    return reply;
  });
}

json::Value TDM_BS2API::putDevice(TResponse &response, const QString &t_device_id, const QString &body) {
  return guarded([&] {
    const json::Value reply = restObject(net::Method::Put, u"devices/"_s + pathSegment(t_device_id), body);
    CheckResponse(response, reply);
    return reply;
  });
}
