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
// is the link's own text and the punches missed during the last outage; a click lists those.
class LinkStateIndicator : public QWidget {
  Q_OBJECT
public:
  explicit LinkStateIndicator(QWidget *parent);

  // `tooltip` is the supervisor's text for the state (LinkSupervisor::tooltip).
  void setStatus(viewercore::LinkState state, const QString &tooltip);
  void setMissedPunches(std::vector<MissedPunch> punches);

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
  QPointer<QFrame> m_popup;
};
