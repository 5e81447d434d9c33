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
  // The device pixels a photo is drawn into now, for decoding it at that size; empty while the view
  // is hidden (its size may be stale then: the photo is decoded whole and fitted at the first paint).
  QSize drawnSize() const;

Q_SIGNALS:
  void bitmapChanged();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage m_image;
  QImage m_fitted; // m_image fitted to the widget (m_image itself when it fits already)
};
