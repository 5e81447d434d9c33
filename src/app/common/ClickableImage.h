#pragma once

#include <QLabel>

class QGraphicsOpacityEffect;

// A small icon that reacts to a left click, like a design-time image with a click handler.
// A disabled icon gets no clicks. Opacity is the icon's own, for greyed page icons. It is a Tab stop
// while enabled, and Space or Enter click it from the keyboard. A mark (a red dot at its corner)
// draws the eye to it, e.g. to the viewer when a punch came while another page was shown.
class TClickableImage : public QLabel {
  Q_OBJECT
public:
  TClickableImage(const QPixmap &icon, QWidget *parent);

  void setOpacity(qreal opacity);
  qreal opacity() const;

  void setMarked(bool marked);
  bool isMarked() const { return m_marked; }

Q_SIGNALS:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QGraphicsOpacityEffect *m_opacity;
  bool m_marked = false;
};
