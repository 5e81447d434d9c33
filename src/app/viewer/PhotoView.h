#pragma once

#include <QImage>
#include <QWidget>

// The viewer's photo: the bitmap drawn centred, scaled to fit without distortion.
class TPhotoView : public QWidget {
  Q_OBJECT
public:
  explicit TPhotoView(QWidget *parent);

  void setBitmap(QImage image);
  void clear();
  const QImage &bitmap() const { return m_image; }

Q_SIGNALS:
  void bitmapChanged();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage m_image;
  QImage m_fitted; // m_image scaled to the widget, made at the first paint after a change
};
