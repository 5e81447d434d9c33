#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class TDM_BS2API;
struct TMarcatge;

// Punches made while the viewer's link was down, read back from the server's event log after the
// link came back. They are listed, never shown as if they were happening now.
struct MissedPunch {
  QString person; // "Name (Id. 7)", "(Id. 7)", or empty for an event without a person
  QString device; // the device's name, else its id
  QString time;   // when the server logged the punch, in local time as "yyyy-MM-dd HH:mm:ss"
  bool operator==(const MissedPunch &) const = default;
};

// The search for one outage: the window's ends as the event log takes them, the accepted codes as
// the inside of a JSON array ("4867,4097") and the selected devices.
struct MissedPunchSearch {
  QString from;
  QString to;
  QString eventTypes;
  QStringList devices;
  // Nothing can have been missed: no accepted code, no selected device, or an empty window.
  bool isEmpty() const { return eventTypes.isEmpty() || devices.isEmpty() || from >= to; }
};

// The codes of the stored "event_type_punches" text ("'4867','4097'"), in order, as "4867,4097";
// only whole numbers between single quotes count, so nothing else reaches the request body.
QString acceptedCodesList(const QString &eventTypePunches);

MissedPunchSearch missedPunchSearch(const QDateTime &lostAt, const QDateTime &recoveredAt,
                                    const QStringList &selectedDevices, const QString &eventTypePunches);

// The log's rows as the list shows them, oldest first.
std::vector<MissedPunch> missedPunchRows(std::vector<TMarcatge> rows);

// Runs the search with the client's window search, one call per device (its device condition takes
// one id). A refused search throws the generic error "ERROR getEvents: " + the server's message;
// other failures pass on as the client raises them.
std::vector<MissedPunch> fetchMissedPunches(TDM_BS2API &api, const MissedPunchSearch &search);
