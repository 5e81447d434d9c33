#pragma once

#include "app/viewercore/LinkSupervisor.h"
#include "app/viewercore/MissedPunchLog.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QDateTime;
class QFrame;
class QListWidget;

// The dot at the right of the bottom bar that says whether punches can reach the viewer: green
// connected, amber connecting or reconnecting, red login refused, grey not configured. Its tooltip
// is the link's own text and the punches the operator did not see as they happened (missed during an
// outage, each outage dated and listed on its own, or late); a click lists them all.
class LinkStateIndicator : public QWidget {
  Q_OBJECT
public:
  explicit LinkStateIndicator(QWidget *parent);

  // `tooltip` is the supervisor's text for the state (LinkSupervisor::tooltip).
  void setStatus(viewercore::LinkState state, const QString &tooltip);
  // Punches of the outage from `from` to `to` join its list (MissedPunchLog keeps the newest rows);
  // cut: the server's log held more; unreadable: rows of the log that could not be read, counted.
  void addOutagePunches(const QDateTime &from, const QDateTime &to, const std::vector<MissedPunch> &punches,
                        bool cut, int unreadable = 0);
  void addLatePunches(const std::vector<MissedPunch> &punches);

  viewercore::LinkState state() const { return m_state; }
  QColor colour() const { return colourOf(m_state); }
  const MissedPunchLog &log() const { return m_log; }
  // Every listed row, missed and late.
  std::vector<MissedPunch> missedPunches() const { return m_log.allRows(); }
  static QColor colourOf(viewercore::LinkState state);

  // The list a click opens (objectName "LinkStateMissedList"); nullptr while closed.
  QListWidget *missedList() const;
  void openMissedList();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void updateToolTip();
  void listChanged();

  viewercore::LinkState m_state = viewercore::LinkState::NotConfigured;
  QString m_statusText;
  MissedPunchLog m_log;
  QPointer<QFrame> m_popup;
};
