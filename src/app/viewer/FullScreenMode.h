#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class AlarmFrame;
class QLabel;
class RecentStrip;
struct ViewerLayout;
class QWidget;

// The viewer on a monitor of its own: the window full screen, the texts and the recent strip scaled
// with the screen (viewerLayout), the photo taking the rest, the bottom bar hidden until F10 or the
// mouse at the screen's bottom edge asks for it. F11 switches full screen on and off; leaving it puts
// the window back where it was. In a window too, the strip gets only the room the photo leaves
// (stripRoom).
class FullScreenMode : public QObject {
  Q_OBJECT
public:
  struct Parts {
    QWidget *window;
    QWidget *page; // the viewer page, whose size gives the strip its room
    QLabel *name;
    QList<QLabel *> lines;
    RecentStrip *strip;
    AlarmFrame *alarm;
    QWidget *bar;
  };
  explicit FullScreenMode(const Parts &parts);

  bool active() const { return m_active; }
  void setActive(bool on);
  void toggle() { setActive(!m_active); }
  // In full screen: shows or hides the bottom bar.
  void toggleBar();
  // The window's geometry to leave full screen to (what it had when it went full screen).
  QRect normalGeometry() const { return m_normal; }
  // The strip along the screen's bottom edge that brings up the bar (objectName "BottomEdge").
  QWidget *edge() const { return m_edge; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  ViewerLayout currentLayout() const;
  void applyLayout();
  void fitStrip(const ViewerLayout &layout);
  void showBar(bool shown, bool byMouse);
  void placeEdge(); // shown along the bottom while in full screen without the bar

  Parts m_parts;
  int m_baseFontPoints;
  bool m_active = false;
  bool m_barWasShown = true;
  bool m_barByMouse = false;
  bool m_ownChange = false; // the bar is shown or hidden here, not by the program
  Qt::WindowStates m_normalState;
  QRect m_normal;
  QWidget *m_edge; // child of the window
};
