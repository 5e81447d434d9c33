#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <vector>

class TDM_BS2API;
struct TMarcatge;

// A punch the operator did not see as it happened: made while the viewer's link was down (read back
// from the server's event log after the link came back), or one whose person could not be shown in
// time (late). Listed, never shown as if it were happening now.
struct MissedPunch {
  enum class Kind { Missed, Late };
  QString person; // "Name (Id. 7)", "(Id. 7)", or empty for an event without a person
  QString device; // the device's name, else its id
  QString time;   // when it happened, in local time as "yyyy-MM-dd HH:mm:ss"
  Kind kind = Kind::Missed;
  QString key; // the event's identity (punchKey), so that a punch is listed once
  bool operator==(const MissedPunch &other) const {
    return person == other.person && device == other.device && time == other.time && kind == other.kind;
  }
};

Q_DECLARE_METATYPE(std::vector<MissedPunch>)

// A punch's row in the list: its own time in local time, the person and the device as the event
// names them.
MissedPunch listedPunch(const struct Punch &punch, MissedPunch::Kind kind);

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

// One device's share of a search: its rows oldest first, and whether the bound cut them short.
struct DeviceMissed {
  std::vector<MissedPunch> rows;
  bool cut = false;
  int unreadable = 0; // rows of the log that could not be read (kept out, every other row listed)
};

// The server sends at most this many rows for one window search: a full page asks for the next.
inline constexpr std::size_t kEventPageRows = 3000;

// Searches one device's window with the client's window search (its device condition takes one id),
// row by row, page after page from the last row's moment on, at most `bound` rows. A refused search throws
// the generic error "ERROR getEvents: " + the server's message; other failures pass on as the client raises
// them.
DeviceMissed fetchMissedAt(TDM_BS2API &api, const MissedPunchSearch &search, const QString &device,
                           std::size_t bound);

// Every device of the search in turn, merged oldest first; the first failure ends it.
std::vector<MissedPunch> fetchMissedPunches(TDM_BS2API &api, const MissedPunchSearch &search);
