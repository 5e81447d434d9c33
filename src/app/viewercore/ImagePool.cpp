#include "app/viewercore/ImagePool.h"

#include <atomic>
#include <utility>

QImage ImagePool::take(QSize size, QImage::Format format) {
  for (QImage &kept : m_kept) {
    // Detached: this pool holds the only share (QImage counts them atomically), and only the pool
    // hands one out again, so nobody can be reading it while it is written. The fence orders the
    // last holder's reads (before its release of the share) before the writes to come.
    if (!kept.isNull() && kept.size() == size && kept.format() == format && kept.isDetached()) {
      std::atomic_thread_fence(std::memory_order_acquire);
      return std::exchange(kept, QImage());
    }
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
