#pragma once

#include "app/viewercore/LinkSupervisor.h"
#include "app/viewercore/MissedPunches.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QFrame;
class QListWidget;

// The dot at the right of the bottom bar that says whether punches can reach the viewer: green
// connected, amber connecting or reconnecting, red login refused, grey not configured. Its tooltip
// is the link's own text and the punches the operator did not see as they happened (missed during an
// outage, or late); a click lists them all.
class LinkStateIndicator : public QWidget {
  Q_OBJECT
public:
  explicit LinkStateIndicator(QWidget *parent);

  // `tooltip` is the supervisor's text for the state (LinkSupervisor::tooltip).
  void setStatus(viewercore::LinkState state, const QString &tooltip);
  // The list becomes these punches.
  void setMissedPunches(std::vector<MissedPunch> punches);
  // These punches join the list (the newest maxRows are kept); cut: the server's log held more;
  // unreadable: rows of the log that could not be read, counted.
  void addPunches(const std::vector<MissedPunch> &punches, bool cut, int unreadable = 0);
  static constexpr std::size_t maxRows = 2000;

  viewercore::LinkState state() const { return m_state; }
  QColor colour() const { return colourOf(m_state); }
  const std::vector<MissedPunch> &missedPunches() const { return m_missed; }
  static QColor colourOf(viewercore::LinkState state);
  // One line of the list: time, person and device.
  static QString missedLine(const MissedPunch &punch);

  // The list a click opens (objectName "LinkStateMissedList"); nullptr while closed.
  QListWidget *missedList() const;
  void openMissedList();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void updateToolTip();

  viewercore::LinkState m_state = viewercore::LinkState::NotConfigured;
  QString m_statusText;
  std::vector<MissedPunch> m_missed;
  bool m_cut = false;
  int m_unreadable = 0;
  QPointer<QFrame> m_popup;
};
