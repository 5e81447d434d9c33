// The photo decoded straight to the size it is drawn at, without a window.
#include "app/viewercore/PhotoDecode.h"

#include "app/viewercore/Base64.h"
#include "core/Exception.h"
#include "data/recorded/RecordedReply.h"

#include <QBuffer>
#include <QColor>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A 480x640 portrait in four coloured quarters, so that a crop or a stretch shows in the corners.
QImage quarters() {
  QImage image(480, 640, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, 240, 320, Qt::red);
  painter.fillRect(240, 0, 240, 320, Qt::green);
  painter.fillRect(0, 320, 240, 320, Qt::blue);
  painter.fillRect(240, 320, 240, 320, Qt::white);
  return image;
}

QByteArray encoded(const QImage &image, const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, 90))
    throw std::runtime_error(std::string("cannot write ") + format);
  return bytes;
}

bool near(QColor actual, QColor expected) {
  return std::abs(actual.red() - expected.red()) < 40 && std::abs(actual.green() - expected.green()) < 40 &&
         std::abs(actual.blue() - expected.blue()) < 40;
}

void expectQuarters(const QImage &image) {
  const int w = image.width(), h = image.height();
  if (w < 8 || h < 8)
    return; // too small for its quarters to keep their colours
  EXPECT_TRUE(near(image.pixelColor(w / 4, h / 4), Qt::red));
  EXPECT_TRUE(near(image.pixelColor(w * 3 / 4, h / 4), Qt::green));
  EXPECT_TRUE(near(image.pixelColor(w / 4, h * 3 / 4), Qt::blue));
  EXPECT_TRUE(near(image.pixelColor(w * 3 / 4, h * 3 / 4), Qt::white));
}

struct SizeCase {
  const char *what;
  QSize target;
  QSize decoded;
};

const SizeCase kSizes[] = {
    {"half the size", {240, 320}, {240, 320}},
    {"square frame: the height decides", {300, 300}, {225, 300}},
    {"wide frame", {600, 200}, {150, 200}},
    {"narrow frame: the width decides", {120, 900}, {120, 160}},
    {"odd sizes round down", {301, 299}, {224, 299}},
    {"an eighth", {60, 80}, {60, 80}},
    {"less than an eighth", {25, 40}, {25, 33}},
    {"tiny frame", {1, 1}, {1, 1}},
    {"a line too thin for the other side", {1000, 1}, {1, 1}},
    {"exactly the photo's size", {480, 640}, {480, 640}},
    {"fits one side, larger on the other", {480, 1000}, {480, 640}},
    {"huge frame: never enlarged", {48000, 64000}, {480, 640}},
    {"no size known yet", {}, {480, 640}},
    {"collapsed frame", {0, 300}, {480, 640}},
};

TEST(PhotoDecodeTest, JpegAndPngDecodeToTheFrameWithTheirAspectKept) {
  const QImage source = quarters();
  for (const char *format : {"JPEG", "PNG"}) {
    const QByteArray bytes = encoded(source, format);
    for (const SizeCase &c : kSizes) {
      SCOPED_TRACE(std::string(format) + ": " + c.what);
      const QImage image = decodePhoto(bytes, c.target);
      EXPECT_EQ(image.size(), c.decoded);
      expectQuarters(image);
    }
  }
}

TEST(PhotoDecodeTest, OddSizedJpegComesAtTheFittedSize) {
  // The decoder's halves of an odd size round up; what comes back is still the fitted size.
  const QByteArray bytes = encoded(quarters().scaled(481, 641), "JPEG");
  for (const auto &[target, decoded] :
       {std::pair{QSize(240, 320), QSize(240, 320)}, std::pair{QSize(121, 200), QSize(121, 161)},
        std::pair{QSize(59, 79), QSize(59, 79)}}) {
    const QImage image = decodePhoto(bytes, target);
    EXPECT_EQ(image.size(), decoded);
    expectQuarters(image);
  }
}

TEST(PhotoDecodeTest, PhotoInTheServersRecordedShape) {
  // The recorded user's photo is a 60x80 JPEG.
  const QString photo = recordedReply("user_with_photo").object()[u"User"_s][u"photo"_s].toString();
  const std::optional<QByteArray> bytes = DecodeBase64(photo);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(decodePhoto(*bytes, {30, 30}).size(), QSize(22, 30));
  EXPECT_EQ(decodePhoto(*bytes, {300, 400}).size(), QSize(60, 80));
}

TEST(PhotoDecodeTest, DataThatIsNoImageIsAnError) {
  const QByteArray jpeg = encoded(quarters(), "JPEG");
  const QByteArray png = encoded(quarters(), "PNG");
  struct Case {
    const char *what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"text", "this is no photo"},
      {"JPEG start with broken tables",
       QByteArray::fromBase64("/9j/4AAQSkZJRgABAQAAAQABAAD/22Jyb2tlbiB0YWJsZXMsIG5vIHNjYW4sIG5vIGVuZA==")},
      {"JPEG cut off before its frame", jpeg.left(jpeg.indexOf("\xFF\xC0"))},
      {"PNG signature with a broken chunk",
       QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUmJyb2tlbiBjaHVuayBkYXRhLCBubyBpbWFnZSBoZXJl")},
      {"PNG cut off after its header", png.left(33)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const QSize target : {QSize(240, 320), QSize()})
      EXPECT_THROW(decodePhoto(c.bytes, target), Exception);
  }
}

} // namespace
