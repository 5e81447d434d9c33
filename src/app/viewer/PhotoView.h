#pragma once

#include <QImage>
#include <QWidget>

// The viewer's photo: the bitmap drawn centred, scaled to fit without distortion. The picture is a
// child of its own, opaque and exactly the photo's size, so that a new photo repaints only its
// pixels: the page's background is painted around it, never under it.
class TPhotoView : public QWidget {
  Q_OBJECT
public:
  explicit TPhotoView(QWidget *parent);

  void setBitmap(QImage image);
  void clear();
  // Without a bitmap, a neutral silhouette stands for a person without a photo; otherwise the view
  // is empty (the idle viewer).
  void setSilhouette(bool shown);
  bool silhouetteShown() const { return m_silhouette && m_image.isNull(); }
  const QImage &bitmap() const { return m_image; }
  // The device pixels a photo is drawn into now, for decoding it at that size; empty while the view
  // is hidden (its size may be stale then: the photo is decoded whole and fitted at the first paint).
  QSize drawnSize() const;

Q_SIGNALS:
  void bitmapChanged();

protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  class Picture;

  void place();

  QImage m_image;
  Picture *m_picture; // child
  bool m_silhouette = false;
};
