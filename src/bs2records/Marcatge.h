#pragma once

#include "bs2records/EventType.h"
#include "bs2records/IdName.h"
#include "json/JsonValue.h"

#include <QString>

// One access event (a punch) of the server's event log.
struct TMarcatge {
  int Id = 0;
  int Index = 0;        // for the caller; Load leaves it alone
  QString Datetime;     // as sent: ISO 8601, UTC
  QString DatetimeZone; // the same moment at the device, with the device's UTC offset
  QString ServerDatetime;
  QString TType; // for the caller
  QString Level; // for the caller
  int TnaKey = 0;
  QString Hint; // the server's ordering mark: a decimal number as text

  TIdName Device;
  TIdName Door;         // Load leaves it empty
  TEventType EventType; // Load leaves it empty
  TIdName User;         // Id from the "user_id" object's own "user_id"
  TIdName UserGroup;

  // Requires "id", "server_datetime", "datetime" and "hint", and the id member of a "user_id",
  // "user_group_id" or "device_id" object that is present.
  void Load(const json::Value &JV);

  // The row's "datetime" at the device, e.g. "2021-03-04T07:06:07.000+02:00"; the computer's own
  // local time when the row's time zone is missing, not numeric or flagged "[OLD]". Throws when
  // "datetime" itself is missing or unreadable.
  static QString GetDatetimeZone(const json::Value &JV);

  // Whether Hint is greater than t_hint; throws the integer error for a part that is no integer.
  bool HintBigger(const QString &t_hint) const;
  // The later of Datetime and t_datetime (equal moments give t_datetime); Datetime when either
  // does not read.
  QString DatetimeBigger(const QString &t_datetime) const;
  // DatetimeZone in the computer's local time, written with a QDateTime pattern.
  QString DatetimeZoneFormat(const QString &_format) const;
};
