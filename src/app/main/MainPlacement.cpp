// TFMain, placement: the window with its frame stays inside its screen's available area (without
// panels and docks). The start places it before the window manager has framed it; once the frame is
// known (as the window shows, or at the first move after that) it is placed once more.
#include "app/main/Main.h"

#include "app/viewercore/WindowPlacement.h"

#include <QMoveEvent>
#include <QScreen>
#include <QShowEvent>

void TFMain::keepInsideScreen() {
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
    return;
  const QScreen *shown = screen();
  if (!shown)
    return;
  const QRect client = geometry();
  const QRect outer = frameGeometry();
  const QMargins frame(client.left() - outer.left(), client.top() - outer.top(),
                       outer.right() - client.right(), outer.bottom() - client.bottom());
  const QRect placed = placeInside(client, frame, shown->availableGeometry());
  if (placed.size() != client.size())
    resize(placed.size());
  if (placed.topLeft() != client.topLeft())
    move(placed.topLeft() - QPoint(frame.left(), frame.top())); // move() places the frame
}

void TFMain::placeWithFrame() {
  if (m_framePlaced || !isVisible() || frameGeometry() == geometry())
    return;
  m_framePlaced = true;
  keepInsideScreen();
}

void TFMain::moveEvent(QMoveEvent *event) {
  QWidget::moveEvent(event);
  placeWithFrame();
}

void TFMain::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // A platform that frames the window as it shows has the frame by the next turn of the loop.
  QMetaObject::invokeMethod(this, &TFMain::placeWithFrame, Qt::QueuedConnection);
}
