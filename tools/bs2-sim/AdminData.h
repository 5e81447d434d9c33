#pragma once

#include "Http.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The administration side of the server's data: user groups, custom user fields, cards, the event
// log, doors, event types and Wiegand formats, each row kept as the server serves it.
namespace bs2sim {

class Model;

struct AdminData {
  QList<QJsonObject> groups;       // {"id", "name", "depth", "parent_id": {"id", "name"}}; "1" is the root
  QList<QJsonObject> customFields; // {"id", "name"}
  QList<QJsonObject> cards;        // {"id", "card_id", "display_card_id", "card_type", ...}
  QList<QJsonObject> events;       // event rows, oldest first
  QList<QJsonObject> doors;        // {"id", "name", "door_group_id": {"id", "name"}}
  // {"code", "name", "description", "enable_alert", "alertable", "alert_name", "alert_message"}
  QList<QJsonObject> eventTypes;
  QList<QJsonObject> wiegandFormats; // {"id", "name", "description", "length"}

  QHash<QString, QByteArray> exports; // export URI -> CSV text
  QStringList openedDoors;            // ids of doors/open, in order

  // The fixture's "user_groups", "custom_fields", "cards", "events", "doors", "event_types" and
  // "wiegand_formats" arrays (each optional, of objects). Throws Exception with the reason.
  static AdminData fromJson(const QJsonObject &root, const QString &origin);
  // The built-in set, its events made of the model's users and devices.
  static AdminData defaults(const Model &model);

  // The built-in event-type catalogue.
  static QList<QJsonObject> defaultEventTypes();
  // The catalogue row of the code; empty when the catalogue has none.
  static QJsonObject findEventType(const QList<QJsonObject> &catalogue, int code);

  const QJsonObject *findGroup(const QString &id) const;
  QJsonObject *findCard(const QString &id);
  // The group and every group below it.
  QStringList groupAndDescendants(const QString &id) const;
  // The card list becomes `count` unassigned CSN cards whose numbers are 1 to count.
  void replaceCards(int count);
  // One past the largest numeric "id" of the rows (1 for none).
  static qint64 nextId(const QList<QJsonObject> &rows, const QString &key = QStringLiteral("id"));
};

// --- Shared by the endpoint files ---

// The request body's member `name` as an object; nullopt when the body is not such JSON.
std::optional<QJsonObject> bodyMember(const HttpRequest &request, const QString &name);
// A JSON scalar as the server compares it: a string's text, a number's integer digits.
QString scalarText(const QJsonValue &value);
// scalarText of a member.
inline QString memberText(const QJsonObject &object, const QString &key) {
  return scalarText(object.value(key));
}
// {"<name>": {"total": "<rows>", "rows": rows}} with a success "Response".
HttpReply collectionReply(const QString &name, const QList<QJsonObject> &rows);
// A whole-number query item; `fallback` when absent, nullopt when it is not a number >= 0.
std::optional<qint64> queryNumber(const HttpRequest &request, const QString &name, qint64 fallback);

} // namespace bs2sim
