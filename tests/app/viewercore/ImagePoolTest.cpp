// Pictures written again only once nobody else holds them.
#include "app/viewercore/ImagePool.h"

#include <gtest/gtest.h>

namespace {

const QSize kSize(64, 48);

TEST(ImagePoolTest, APictureComesBackOnceItsHoldersLetGo) {
  ImagePool pool;
  QImage shown = pool.take(kSize, QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), kSize);
  ASSERT_EQ(shown.format(), QImage::Format_RGB32);
  const uchar *pixels = shown.constBits();
  pool.keep(shown);
  shown = QImage();

  const QImage again = pool.take(kSize, QImage::Format_RGB32);
  EXPECT_EQ(again.constBits(), pixels);
  EXPECT_TRUE(again.isDetached());
}

TEST(ImagePoolTest, APictureStillHeldIsNeverWrittenAgain) {
  ImagePool pool;
  QImage shown = pool.take(kSize, QImage::Format_RGB32);
  shown.fill(Qt::red);
  pool.keep(shown);

  // The window still shows it: the next picture is other memory, and writing it changes nothing
  // on screen.
  QImage next = pool.take(kSize, QImage::Format_RGB32);
  EXPECT_NE(next.constBits(), shown.constBits());
  next.fill(Qt::blue);
  EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::red));
}

TEST(ImagePoolTest, AnotherSizeOrFormatIsAFreshPicture) {
  ImagePool pool;
  QImage kept = pool.take(kSize, QImage::Format_RGB32);
  const uchar *pixels = kept.constBits();
  pool.keep(kept);
  kept = QImage();

  const QImage wider = pool.take(QSize(65, 48), QImage::Format_RGB32);
  EXPECT_EQ(wider.size(), QSize(65, 48));
  EXPECT_NE(wider.constBits(), pixels);
  const QImage withAlpha = pool.take(kSize, QImage::Format_ARGB32);
  EXPECT_EQ(withAlpha.format(), QImage::Format_ARGB32);
  EXPECT_NE(withAlpha.constBits(), pixels);
}

} // namespace
