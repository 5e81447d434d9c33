#pragma once

#include <QImage>
#include <QSize>

#include <array>

// Pictures handed out earlier, written again once every other holder has let go of them. A photo
// the size of the default window is 650 KB: a fresh one at every punch costs its pages again (the
// allocator gives memory that large back to the system when it is freed). Three, so that one can
// be on screen and one on its way there while the next is written. Use from one thread.
class ImagePool {
public:
  // A picture of that size and format that nobody else holds, its pixels left as they were.
  QImage take(QSize size, QImage::Format format);
  // Keeps a share of a picture handed out, to be taken again once it comes free.
  void keep(const QImage &image);

private:
  std::array<QImage, 3> m_kept;
  std::size_t m_next = 0;
};
