#include "app/viewercore/ImagePool.h"

#include <utility>

QImage ImagePool::take(QSize size, QImage::Format format) {
  for (QImage &kept : m_kept) {
    // Detached: this pool holds the only share (QImage counts them atomically), and only the pool
    // hands one out again, so nobody can be reading it while it is written.
    if (!kept.isNull() && kept.size() == size && kept.format() == format && kept.isDetached())
      return std::exchange(kept, QImage());
  }
  return QImage(size, format);
}

void ImagePool::keep(const QImage &image) {
  for (QImage &kept : m_kept) {
    if (kept.isNull()) {
      kept = image;
      return;
    }
  }
  // All full: the oldest goes (its holders keep their shares).
  m_kept[m_next] = image;
  m_next = (m_next + 1) % m_kept.size();
}
