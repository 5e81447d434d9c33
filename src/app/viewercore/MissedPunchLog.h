#pragma once

#include "app/viewercore/MissedPunches.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// One outage of the viewer's link with the punches its search found: from the last moment the feed
// was proven to work to the start of the new feed, on this computer's clock.
struct OutagePunches {
  QDateTime from;
  QDateTime to;
  std::vector<MissedPunch> punches; // oldest first
  bool cut = false;                 // the server's log held more than the list takes
  int unreadable = 0;               // rows of the log that could not be read
};

// The punches the operator did not see as they happened, kept apart by outage (the next outage
// starts a list of its own, the older ones stay) and, apart from them, the ones that came too late
// to show. What the dot's tooltip and its list say is decided here.
class MissedPunchLog {
public:
  // Rows kept in all, the oldest going first.
  static constexpr std::size_t maxRows = 2000;
  // Rows of each kind the tooltip names; the list holds them all.
  static constexpr std::size_t tooltipRows = 10;

  // Part of an outage's search (one device's, say): joins the outage with the same start.
  void addOutage(const QDateTime &from, const QDateTime &to, const std::vector<MissedPunch> &punches,
                 bool cut, int unreadable);
  void addLate(const std::vector<MissedPunch> &punches);

  // Newest outage last.
  const std::vector<OutagePunches> &outages() const { return m_outages; }
  const std::vector<MissedPunch> &late() const { return m_late; }
  // Every row, the outages' in order and then the late ones.
  std::vector<MissedPunch> allRows() const;
  bool isEmpty() const { return m_outages.empty() && m_late.empty(); }

  // The tooltip's part after the link's own text: the latest outage, dated, with its newest rows;
  // how many earlier outages the list holds; the late punches. Empty when there is nothing.
  QString tooltipText() const;
  // The list a click opens: the newest outage first, each under a dated heading with its rows
  // oldest first, then the late punches.
  QStringList listLines() const;

  // One row: time, person and device, two blanks apart.
  static QString rowLine(const MissedPunch &punch);
  // "Link down from 2026-12-20 09:00:00 to 09:05:10" (the date again when the outage ended on
  // another day).
  static QString outageHeading(const OutagePunches &outage);

private:
  void dropOldest();
  std::size_t rowCount() const;

  std::vector<OutagePunches> m_outages;
  std::vector<MissedPunch> m_late;
};
