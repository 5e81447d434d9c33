#pragma once

#include <QLabel>

class QGraphicsOpacityEffect;

// A small icon that reacts to a left click, like a design-time image with a click handler.
// A disabled icon gets no clicks. Opacity is the icon's own, for greyed page icons.
class TClickableImage : public QLabel {
  Q_OBJECT
public:
  TClickableImage(const QPixmap &icon, QWidget *parent);

  void setOpacity(qreal opacity);
  qreal opacity() const;

Q_SIGNALS:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QGraphicsOpacityEffect *m_opacity;
};
