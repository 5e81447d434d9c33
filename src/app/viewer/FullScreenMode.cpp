#include "app/viewer/FullScreenMode.h"

#include "app/viewer/AlarmFrame.h"
#include "app/viewer/RecentStrip.h"
#include "app/viewercore/ViewerLayout.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEdgeHeight = 3;
constexpr std::chrono::milliseconds kFullScreenGrace{500};

void setPoints(QWidget *widget, int points) {
  QFont font = widget->font();
  if (font.pointSize() == points)
    return;
  font.setPointSize(points);
  widget->setFont(font);
}

} // namespace

FullScreenMode::FullScreenMode(const Parts &parts)
    : QObject(parts.window), m_parts(parts), m_edge(new QWidget(parts.window)) {
  m_baseFontPoints = parts.window->font().pointSize() > 0 ? parts.window->font().pointSize() : 9;
  m_edge->setObjectName(u"BottomEdge"_s);
  m_edge->hide();
  m_edge->installEventFilter(this);
  parts.window->installEventFilter(this);
  parts.bar->installEventFilter(this);
  parts.page->installEventFilter(this);
  for (QLabel *line : parts.lines)
    line->installEventFilter(this);
  auto *fullScreenKey = new QShortcut(QKeySequence(Qt::Key_F11), parts.window);
  connect(fullScreenKey, &QShortcut::activated, this, &FullScreenMode::toggle);
  auto *barKey = new QShortcut(QKeySequence(Qt::Key_F10), parts.window);
  connect(barKey, &QShortcut::activated, this, &FullScreenMode::toggleBar);
  applyLayout();
}

void FullScreenMode::setActive(bool on) {
  QWidget *window = m_parts.window;
  if (on == m_active)
    return;
  m_active = on;
  if (on) {
    m_normal = window->geometry();
    m_normalState = window->windowState() & ~Qt::WindowFullScreen;
    m_barWasShown = !m_parts.bar->isHidden();
    showBar(false, false);
    window->showFullScreen();
    // A desktop without a window manager that takes the full-screen state still gets the screen
    // (asked at once, a window manager that does would take the request as leaving the state).
    QTimer::singleShot(kFullScreenGrace, this, [this, window] {
      const QScreen *screen = window->screen();
      if (m_active && screen && window->geometry() != screen->geometry())
        window->setGeometry(screen->geometry());
    });
    applyLayout();
  } else {
    // The design's sizes first: the full-screen texts would hold the window larger than it was.
    applyLayout();
    showBar(m_barWasShown, false);
    window->setWindowState(m_normalState);
    window->setGeometry(m_normal);
    if (!window->isVisible())
      window->show();
  }
}

void FullScreenMode::toggleBar() {
  if (m_active)
    showBar(m_parts.bar->isHidden(), false);
}

void FullScreenMode::showBar(bool shown, bool byMouse) {
  m_barByMouse = shown && byMouse;
  m_ownChange = true;
  m_parts.bar->setVisible(shown);
  m_ownChange = false;
  placeEdge();
}

void FullScreenMode::placeEdge() {
  const bool wanted = m_active && m_parts.bar->isHidden();
  if (wanted) {
    const QWidget *window = m_parts.window;
    m_edge->setGeometry(0, window->height() - kEdgeHeight, window->width(), kEdgeHeight);
    m_edge->raise();
  }
  m_edge->setVisible(wanted);
}

ViewerLayout FullScreenMode::currentLayout() const {
  return viewerLayout(m_active ? m_parts.window->size() : QSize(), m_baseFontPoints, true);
}

void FullScreenMode::applyLayout() {
  const ViewerLayout layout = currentLayout();
  // In full screen a line is never lower than its text (the window keeps the design's heights).
  const auto fit = [this](QLabel *label, int height, int points) {
    setPoints(label, points);
    label->setFixedHeight(m_active ? std::max(height, QFontMetrics(label->font()).height()) : height);
  };
  fit(m_parts.name, layout.nameHeight, layout.nameFontPoints);
  for (QLabel *line : m_parts.lines)
    fit(line, layout.lineHeight, layout.lineFontPoints);
  m_parts.strip->setFixedHeight(layout.stripHeight);
  setPoints(m_parts.strip, layout.lineFontPoints);
  m_parts.alarm->setScale(layout.scale);
  fitStrip(layout);
}

void FullScreenMode::fitStrip(const ViewerLayout &layout) {
  PageRoom room;
  room.page = m_parts.page->size();
  room.lines = static_cast<int>(std::count_if(m_parts.lines.begin(), m_parts.lines.end(),
                                              [](const QLabel *line) { return !line->isHidden(); }));
  room.leastBoxWidth = m_parts.strip->leastBoxWidth();
  m_parts.strip->setRoom(stripRoom(layout, room));
}

bool FullScreenMode::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_parts.window && event->type() == QEvent::Resize) {
    applyLayout();
    placeEdge(); // along the new bottom edge
  } else if (watched == m_parts.page && event->type() == QEvent::Resize) {
    fitStrip(currentLayout()); // the scale follows the window; only the strip's room follows the page
  } else if (m_parts.lines.contains(qobject_cast<QLabel *>(watched)) &&
             (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    fitStrip(currentLayout()); // a line more or less leaves the photo less or more room
  } else if (watched == m_parts.bar && !m_ownChange && m_active &&
             (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    // The program shows the bar after a good login test, hides it on the configuration page: that
    // is what leaving full screen gives back; meanwhile it stays out of the way.
    m_barWasShown = event->type() == QEvent::ShowToParent;
    if (m_barWasShown)
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (m_active)
              showBar(false, false);
          },
          Qt::QueuedConnection);
  } else if (watched == m_edge && event->type() == QEvent::Enter) {
    showBar(true, true);
  } else if (watched == m_parts.bar && event->type() == QEvent::Leave && m_active && m_barByMouse &&
             !QApplication::activePopupWidget()) {
    showBar(false, false);
  }
  return false;
}
