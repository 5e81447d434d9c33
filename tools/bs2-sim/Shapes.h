#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Small pieces of the server's reply shapes shared by the endpoint files.
namespace bs2sim {

// The server's date-time text: UTC with two fraction digits, e.g. "2024-07-13T09:18:31.00Z".
QString serverDateTime(const QDateTime &moment);

// A user group row as the v2 group search sends it: ids, depth and user count as JSON numbers (the
// one reply of the server that does not send them as text).
QJsonObject groupRowWithNumbers(QJsonObject row);

// What a person's event says about them: {"user_id", "name", "photo_exists"}.
QJsonObject eventUser(const QString &userId, const QString &name, bool photoExists);

// The text an event row carries beside its "user_id" object: the name, then the id in brackets.
QString userIdName(const QString &userId, const QString &name);

// A card as a user object lists it: the card row with its slot members ("issue_count", "card_slot",
// "card_mask") and without its owner.
QJsonObject userCard(QJsonObject card);

// The "event_type_id" member of a WebSocket event for this code: every member of the catalogue row
// (as the server sends it, "alertable" included), or a row of empty texts for an unknown code.
QJsonObject eventTypeMember(int code, const QJsonObject &catalogueRow);

} // namespace bs2sim
