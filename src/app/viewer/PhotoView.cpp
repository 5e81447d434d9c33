#include "app/viewer/PhotoView.h"

#include "app/common/Silhouette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

// The photo as it is drawn: a pixmap at the fitted size, made when the photo or the size changes
// (the photo itself when it was decoded at that size), so that a paint only copies its pixels.
class TPhotoView::Picture : public QWidget {
public:
  explicit Picture(TPhotoView *view) : QWidget(view), m_view(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // A new photo: whatever was fitted belongs to the old one (and lets go of its pixels). A photo
  // with transparent parts lets the page show through, so the page is painted under it then.
  void forget() {
    m_shown = {};
    const bool opaque = !m_view->m_image.hasAlphaChannel();
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    setAttribute(Qt::WA_NoSystemBackground, opaque);
  }

  // The fitted size in device pixels: the pixmap is made anew when it changed.
  void fit(QSize fitted, qreal ratio) {
    if (!m_shown.isNull() && m_size == fitted && m_ratio == ratio)
      return;
    m_size = fitted;
    m_ratio = ratio;
    const QImage &image = m_view->m_image;
    if (image.size() == fitted) {
      // Decoded at the drawn size: nothing to scale, the pixels are shared.
      m_shown = QPixmap::fromImage(image);
    } else if (!image.hasAlphaChannel()) {
      // After a resize, or a photo decoded before its size was known. Bilinear filtering is several
      // times quicker than QImage's smooth scaling; the picture covers every pixel, so it replaces
      // them (no fill, no blending).
      QImage scaled(fitted, QImage::Format_RGB32);
      QPainter scaler(&scaled);
      scaler.setCompositionMode(QPainter::CompositionMode_Source);
      scaler.setRenderHint(QPainter::SmoothPixmapTransform);
      scaler.drawImage(scaled.rect(), image);
      scaler.end();
      m_shown = QPixmap::fromImage(std::move(scaled));
    } else {
      m_shown = QPixmap::fromImage(image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    m_shown.setDevicePixelRatio(ratio);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    if (m_shown.isNull())
      return;
    if (devicePixelRatio() != m_ratio) {
      // Moved to a screen of another pixel ratio: fitted again once this paint is over.
      QMetaObject::invokeMethod(
          m_view,
          [view = m_view] {
            view->place();
            view->m_picture->update();
          },
          Qt::QueuedConnection);
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_shown);
  }

private:
  TPhotoView *m_view;
  QPixmap m_shown;
  QSize m_size;
  qreal m_ratio = 1;
};

TPhotoView::TPhotoView(QWidget *parent) : QWidget(parent), m_picture(new Picture(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_picture->hide();
}

void TPhotoView::setBitmap(QImage image) {
  m_image = std::move(image);
  m_picture->forget();
  place();
  m_picture->update();
  Q_EMIT bitmapChanged();
}

void TPhotoView::clear() { setBitmap({}); }

void TPhotoView::setSilhouette(bool shown) {
  if (m_silhouette == shown)
    return;
  m_silhouette = shown;
  update();
}

void TPhotoView::paintEvent(QPaintEvent *) {
  if (!silhouetteShown())
    return;
  // In the page's mid tone, as tall as a photo would be.
  QPainter painter(this);
  drawSilhouette(painter, QRectF(rect()), palette().color(QPalette::Mid));
}

QSize TPhotoView::drawnSize() const {
  if (!isVisible())
    return {};
  return size() * devicePixelRatio();
}

void TPhotoView::resizeEvent(QResizeEvent *) { place(); }

void TPhotoView::place() {
  if (m_image.isNull()) {
    m_picture->hide();
    return;
  }
  const qreal ratio = devicePixelRatio();
  const QSize room = size() * ratio;
  QSize fitted = m_image.size().scaled(room, Qt::KeepAspectRatio);
  // A photo decoded for this room may round a pixel apart from fitting it again: kept as it is.
  const QSize slack = fitted - m_image.size();
  if (m_image.width() <= room.width() && m_image.height() <= room.height() && std::abs(slack.width()) <= 1 &&
      std::abs(slack.height()) <= 1)
    fitted = m_image.size();
  if (fitted.isEmpty()) {
    // No room (a window at its least size, a photo flatter than a pixel): nothing to fit or paint.
    m_picture->hide();
    return;
  }
  m_picture->fit(fitted, ratio);
  // Centred, in the view's own (device-independent) pixels.
  QRect target(QPoint(0, 0), (QSizeF(fitted) / ratio).toSize());
  target.moveCenter(rect().center());
  m_picture->setGeometry(target);
  m_picture->show();
}
