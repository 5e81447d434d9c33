#include "app/serverlink/PhotoFromBase64.h"

#include "app/viewercore/PhotoDecode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString photoOfSize(QSize size, const char *format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST(PhotoFromBase64, APhotoIsDecodedToTheTargetKeepingItsShape) {
  struct Case {
    const char *what;
    QSize photo;
    QSize target;
    QSize decoded;
  } cases[] = {
      {"wider than the target", {480, 640}, {240, 240}, {180, 240}},
      {"exactly the target", {480, 640}, {480, 640}, {480, 640}},
      {"smaller than the target: enlarged to it, as it is shown", {160, 160}, {480, 640}, {480, 480}},
      {"larger on one side only", {480, 640}, {960, 640}, {480, 640}},
      {"no target: whole", {480, 640}, {}, {480, 640}},
      {"empty target: whole", {480, 640}, {0, 0}, {480, 640}},
  };
  PhotoDecoder decoder; // one for all, as the worker keeps one
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *format : {"PNG", "JPEG"}) {
      SCOPED_TRACE(format);
      const QString base64 = photoOfSize(c.photo, format);
      EXPECT_EQ(decodedPhoto(base64, c.target, decoder).size(), c.decoded);
      EXPECT_EQ(decodedPhoto(QByteArrayView(base64.toLatin1()), c.target, decoder).size(), c.decoded);
    }
  }
}

TEST(PhotoFromBase64, WhatIsNotAnImageGivesANullImage) {
  const QString notImages[] = {u"this is not base64!"_s, u""_s,
                               QString::fromLatin1(QByteArray("no image here").toBase64()),
                               u"iVBORw0KGgoAAAANSUhEUmJyb2tlbiBjaHVuayBkYXRhLCBubyBpbWFnZSBoZXJl"_s};
  PhotoDecoder decoder;
  for (const QString &data : notImages) {
    EXPECT_TRUE(decodedPhoto(data, {100, 100}, decoder).isNull()) << data.toStdString();
    EXPECT_TRUE(decodedPhoto(QByteArrayView(data.toUtf8()), {100, 100}, decoder).isNull())
        << data.toStdString();
  }
}
