// The photo decoded straight to the size it is drawn at, without a window.
#include "app/viewercore/PhotoDecode.h"

#include "app/viewercore/Base64.h"
#include "app/viewercore/JpegDecoder.h"
#include "core/Exception.h"
#include "data/recorded/RecordedReply.h"
#include "support/ImageDifference.h"

#include <QBuffer>
#include <QColor>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <memory>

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

// The same picture written in progressive scans, which the decoder gathers before its output.
QByteArray progressiveJpeg(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  writer.setProgressiveScanWrite(true);
  writer.setQuality(90);
  if (!writer.write(image))
    throw std::runtime_error("cannot write a progressive JPEG");
  return bytes;
}

// The start of a JPEG marker's segment (0xFF then kind): markers never occur inside entropy-coded
// data, where a 0xFF byte is followed by 0x00.
qsizetype marker(const QByteArray &jpeg, char kind, int nth = 1) {
  const QByteArray needle = QByteArray("\xFF").append(kind);
  qsizetype at = -2;
  for (int i = 0; i < nth; ++i)
    at = jpeg.indexOf(needle, at + 2);
  if (at < 0)
    throw std::runtime_error("no such marker");
  return at;
}

// A progressive JPEG whose header reads well but whose second scan asks for coefficients 63 down
// to 1: the decoder fails there, and so does Qt's reader.
QByteArray brokenLaterScan() {
  QByteArray bytes = progressiveJpeg(quarters());
  const qsizetype secondScan = marker(bytes, '\xDA', 2);
  const int components = static_cast<unsigned char>(bytes[secondScan + 4]);
  bytes[secondScan + 5 + components * 2] = 63;
  bytes[secondScan + 6 + components * 2] = 1;
  return bytes;
}

// Colour detail everywhere: red across, green down, blue in 24-pixel squares whose edges show a
// misplaced plane or a wrong tap.
QImage detailed() {
  QImage image(480, 640, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(x * 255 / 479, y * 255 / 639, (x / 24 + y / 24) % 2 ? 210 : 30));
  return image;
}

// A JPEG of any subsampling (Qt writes 4:2:0 only).
QByteArray turboJpeg(const QImage &rgb32, int subsampling) {
  const std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(compressor.get(), rgb32.constBits(), rgb32.width(), static_cast<int>(rgb32.bytesPerLine()),
                  rgb32.height(), TJPF_BGRX, &jpeg, &size, subsampling, 95, 0) != 0)
    throw std::runtime_error("cannot write a JPEG");
  const QByteArray bytes(reinterpret_cast<const char *>(jpeg), static_cast<qsizetype>(size));
  tjFree(jpeg);
  return bytes;
}

// The whole picture scaled by the same filter with the painter (the filter of the earlier two-step
// path).
QImage bilinear(const QImage &whole, QSize size) {
  QImage scaled(size, QImage::Format_RGB32);
  QPainter painter(&scaled);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(scaled.rect(), whole);
  return scaled;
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
    {"the default window: three quarters, then a little", {349, 466}, {349, 466}},
    {"five eighths exactly", {300, 400}, {300, 400}},
    {"seven eighths exactly", {420, 560}, {420, 560}},
    {"just past five eighths", {301, 402}, {301, 402}},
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
  const std::pair<const char *, QByteArray> formats[] = {
      {"JPEG", encoded(source, "JPEG")},
      {"progressive JPEG", progressiveJpeg(source)},
      {"PNG", encoded(source, "PNG")},
  };
  for (const auto &[format, bytes] : formats) {
    for (const SizeCase &c : kSizes) {
      SCOPED_TRACE(std::string(format) + ": " + c.what);
      const QImage image = decodePhoto(bytes, c.target);
      EXPECT_EQ(image.size(), c.decoded);
      expectQuarters(image);
    }
  }
}

// The window's decode: the photo at the size it is drawn at, enlarged too, so the view copies it.
TEST(PhotoDecodeTest, AnExactFitAlsoEnlargesUpToTheShownLimit) {
  const QImage source = quarters(); // 480x640
  const SizeCase cases[] = {
      {"smaller frame: as the shrinking decode", {349, 466}, {349, 466}},
      {"larger frame: enlarged to fit it", {720, 1000}, {720, 960}},
      {"a full HD window's view", {1900, 960}, {720, 960}},
      {"one side larger only: kept", {480, 1000}, {480, 640}},
      {"beyond the shown limit: kept whole", {48000, 64000}, {480, 640}},
      {"no size known yet", {}, {480, 640}},
  };
  const std::pair<const char *, QByteArray> formats[] = {
      {"JPEG", encoded(source, "JPEG")},
      {"PNG", encoded(source, "PNG")},
  };
  PhotoDecoder decoder;
  for (const auto &[format, bytes] : formats) {
    for (const SizeCase &c : cases) {
      SCOPED_TRACE(std::string(format) + ": " + c.what);
      const QImage image = decoder.decode(bytes, c.target, PhotoFit::Exact);
      EXPECT_EQ(image.size(), c.decoded);
      expectQuarters(image);
    }
  }
}

const std::pair<const char *, int> kSubsamplings[] = {
    {"4:4:4", TJSAMP_444}, {"4:2:2", TJSAMP_422}, {"4:2:0", TJSAMP_420},
    {"4:4:0", TJSAMP_440}, {"4:1:1", TJSAMP_411}, {"grey", TJSAMP_GRAY},
};

const QSize kScaledTargets[] = {{349, 466}, {420, 560}, {301, 402}, {200, 300}};

std::string sizeText(QSize size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

TEST(PhotoDecodeTest, ScaledJpegLooksLikeTheWholeDecodeScaled) {
  // Scaled before the colour conversion, every subsampling comes out like the whole picture scaled
  // by the same filter. The colour planes are scaled at their own resolution, so a subsampled
  // photo's colour is as sharp as that subsampling at the drawn size (a little softer at hard
  // colour edges than the whole picture scaled); its brightness is the same.
  const QImage source = detailed();
  for (const auto &[name, subsampling] : kSubsamplings) {
    const QByteArray bytes = turboJpeg(source, subsampling);
    const bool fullColour = subsampling == TJSAMP_444 || subsampling == TJSAMP_GRAY;
    for (const QSize target : kScaledTargets) {
      SCOPED_TRACE(std::string(name) + " at " + sizeText(target));
      const QImage image = decodePhoto(bytes, target);
      ASSERT_EQ(image.size(), source.size().scaled(target, Qt::KeepAspectRatio));
      const ImageDifference d = imageDifference(image, bilinear(QImage::fromData(bytes), image.size()));
      EXPECT_LT(d.mean, fullColour ? 1.5 : 9.0);
      EXPECT_LT(d.farOffShare, fullColour ? 0.03 : 0.25);
    }
  }
}

// The first position along a line where the colour has turned, or -1.
template <typename Turned> int firstTurned(int count, Turned turned) {
  for (int i = 0; i < count; ++i)
    if (turned(i))
      return i;
  return -1;
}

TEST(PhotoDecodeTest, ColourStaysWhereThePictureHasIt) {
  // Red meets green and blue at the middle of the quarters: a colour plane scaled with the wrong
  // taps or from the wrong ratio moves those edges away from the middle.
  for (const auto &[name, subsampling] : kSubsamplings) {
    if (subsampling == TJSAMP_GRAY)
      continue;
    const QByteArray bytes = turboJpeg(quarters(), subsampling);
    for (const QSize target : kScaledTargets) {
      SCOPED_TRACE(std::string(name) + " at " + sizeText(target));
      const QImage image = decodePhoto(bytes, target);
      const int w = image.width(), h = image.height();
      const int across = firstTurned(w, [&](int x) {
        const QColor c = image.pixelColor(x, h / 4);
        return c.green() > c.red();
      });
      const int down = firstTurned(h, [&](int y) {
        const QColor c = image.pixelColor(w / 4, y);
        return c.blue() > c.red();
      });
      // 4:1:1 repeats each colour sample over four pixels: its edge may fall anywhere in them.
      EXPECT_NEAR(across, w / 2, subsampling == TJSAMP_411 ? 2 : 1);
      EXPECT_NEAR(down, h / 2, 1);
    }
  }
}

TEST(PhotoDecodeTest, ADecoderKeptForManyPhotosNeverWritesOneStillShown) {
  // The worker keeps one decoder, which writes its pictures again: one the window still shows must
  // keep its pixels, and one written again must come out as a fresh decoder's would.
  const QByteArray first = encoded(quarters(), "JPEG");
  const QByteArray second = turboJpeg(detailed(), TJSAMP_420);
  PhotoDecoder decoder;
  for (const QSize target : {QSize(349, 466), QSize(240, 320)}) {
    SCOPED_TRACE(sizeText(target));
    QImage shown = decoder.decode(first, target);
    const QImage shownCopy = shown.copy();
    const QImage onItsWay = decoder.decode(second, target);
    EXPECT_EQ(shown, shownCopy);
    EXPECT_NE(onItsWay.constBits(), shown.constBits());
    EXPECT_EQ(onItsWay, decodePhoto(second, target));

    // The window lets go of the first: its memory is written again, with the right picture.
    const uchar *released = shown.constBits();
    shown = QImage();
    const QImage again = decoder.decode(first, target);
    EXPECT_EQ(again.constBits(), released);
    EXPECT_EQ(again, shownCopy);
    EXPECT_EQ(onItsWay, decodePhoto(second, target));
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

TEST(PhotoDecodeTest, JpegIsReducedByTheSmallestHalfQuarterOrEighthThatStillCoversTheFrame) {
  struct Case {
    const char *what;
    QSize source, covering, reduced;
  };
  // Three quarters, five or seven eighths would also cover some of these, but cost more than a
  // whole decode.
  const Case cases[] = {
      {"the default window: whole", {480, 640}, {349, 466}, {480, 640}},
      {"five eighths: whole", {480, 640}, {300, 400}, {480, 640}},
      {"one pixel past half: whole", {480, 640}, {241, 320}, {480, 640}},
      {"half", {480, 640}, {240, 320}, {240, 320}},
      {"between a quarter and a half: half", {480, 640}, {200, 300}, {240, 320}},
      {"a quarter", {480, 640}, {120, 160}, {120, 160}},
      {"one pixel past a quarter: half", {480, 640}, {120, 161}, {240, 320}},
      {"an eighth", {480, 640}, {60, 80}, {60, 80}},
      {"less than an eighth: the eighth", {480, 640}, {25, 33}, {60, 80}},
      {"nothing smaller covers: whole", {480, 640}, {421, 1}, {480, 640}},
      {"the photo's own size: whole", {480, 640}, {480, 640}, {480, 640}},
      {"odd sizes round up: an eighth", {481, 641}, {61, 81}, {61, 81}},
      {"odd sizes round up: half", {481, 641}, {241, 321}, {241, 321}},
      {"odd sizes: one more than the half rounds up to", {481, 641}, {242, 321}, {481, 641}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JpegDecoder::reducedSize(c.source, c.covering), c.reduced);
  }
}

TEST(PhotoDecodeTest, JpegDecoderGivesTheReducedPictureOrLeavesTheDataToQt) {
  const QByteArray jpeg = encoded(quarters(), "JPEG");
  ImagePool pictures;
  JpegDecoder decoder(jpeg);
  ASSERT_EQ(decoder.size(), QSize(480, 640));
  const std::optional<QImage> image = decoder.decodeCovering({200, 300}, pictures);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(240, 320));
  EXPECT_EQ(image->format(), QImage::Format_RGB32);
  expectQuarters(*image);
  EXPECT_EQ(qAlpha(image->pixel(0, 0)), 255);

  // A grey JPEG comes in colour pixels of its greys.
  const QImage greySource = quarters().convertToFormat(QImage::Format_Grayscale8);
  const QByteArray grey = encoded(greySource, "JPEG");
  const std::optional<QImage> greyImage = JpegDecoder(grey).decodeCovering({60, 80}, pictures);
  ASSERT_TRUE(greyImage);
  EXPECT_EQ(greyImage->size(), QSize(60, 80));
  const QRgb topRight = greyImage->pixel(45, 20);
  EXPECT_NEAR(qRed(topRight), qRed(greySource.pixel(360, 160)), 12);
  EXPECT_EQ(qRed(topRight), qBlue(topRight));

  // Read, then refused in the scan: left to Qt, which fails the same way.
  JpegDecoder broken(brokenLaterScan());
  EXPECT_EQ(broken.size(), QSize(480, 640));
  EXPECT_FALSE(broken.decodeCovering({60, 80}, pictures));

  for (const QByteArray &notForIt : {encoded(quarters(), "PNG"), QByteArray("\xFF\xD8\xFF"), QByteArray()}) {
    JpegDecoder refused(notForIt);
    EXPECT_FALSE(refused.size());
    EXPECT_FALSE(refused.decodeCovering({60, 80}, pictures));
  }
}

TEST(PhotoDecodeTest, JpegCutShortInItsScanShowsWhatArrivedAsQtDoes) {
  // A warning, not an error: the decoder fills the missing rows and the photo is still shown (Qt's
  // reader shows the same file), so a photo cut in transfer is not lost whole.
  ImagePool pictures;
  const QByteArray jpeg = encoded(quarters(), "JPEG");
  const QByteArray progressive = progressiveJpeg(quarters());
  for (const QByteArray &cut :
       {jpeg.left(marker(jpeg, '\xDA') + (jpeg.size() - marker(jpeg, '\xDA')) * 3 / 4),
        progressive.left(marker(progressive, '\xDA', 3))}) {
    ASSERT_FALSE(QImage::fromData(cut).isNull());
    EXPECT_TRUE(JpegDecoder(cut).decodeCovering({240, 320}, pictures)) << "a warning is no refusal";
    for (const QSize target : {QSize(349, 466), QSize(240, 320), QSize()}) {
      const QImage image = decodePhoto(cut, target);
      EXPECT_EQ(image.size(), target.isEmpty() ? QSize(480, 640) : target);
      // The baseline's top half arrived whole, the progressive one's first scans for every block.
      EXPECT_TRUE(near(image.pixelColor(image.width() / 4, image.height() / 4), Qt::red));
      EXPECT_TRUE(near(image.pixelColor(image.width() * 3 / 4, image.height() / 4), Qt::green));
    }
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

// The JPEG with its frame header (baseline or progressive) claiming another size (the scan stays as
// it was).
QByteArray claimingSize(QByteArray jpeg, QSize claimed) {
  qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0"));
  if (frame < 0)
    frame = marker(jpeg, '\xC2');
  jpeg[frame + 5] = char(claimed.height() >> 8);
  jpeg[frame + 6] = char(claimed.height() & 0xff);
  jpeg[frame + 7] = char(claimed.width() >> 8);
  jpeg[frame + 8] = char(claimed.width() & 0xff);
  return jpeg;
}

TEST(PhotoDecodeTest, APhotoThatClaimsTooLargeAFrameIsRefusedUnread) {
  // A few bytes may claim a frame of 30000x30000: decoded whole that is gigabytes, and a progressive
  // one holds every coefficient of it whatever it is reduced to. Refused from the header alone;
  // within the bounds a frame still comes, reduced to the drawn size (its missing rows filled in).
  const QByteArray baseline = encoded(quarters(), "JPEG");
  const QByteArray progressive = progressiveJpeg(quarters());
  const struct {
    const char *what;
    QByteArray bytes;
    QSize claimed;
    QSize target;
    std::optional<QSize> shown; // nullopt: refused
  } cases[] = {
      {"baseline 65000 a side", baseline, {65000, 65000}, {}, std::nullopt},
      {"baseline 30000 a side, drawn small", baseline, {30000, 30000}, {349, 466}, std::nullopt},
      {"baseline wider than 10000", baseline, {10001, 100}, {349, 466}, std::nullopt},
      {"baseline over 40 megapixels", baseline, {7000, 7000}, {349, 466}, std::nullopt},
      {"baseline within the bounds, drawn small", baseline, {6000, 6000}, {349, 466}, QSize(349, 349)},
      {"progressive 30000 a side, drawn small", progressive, {30000, 30000}, {349, 466}, std::nullopt},
      {"progressive of 36 megapixels", progressive, {6000, 6000}, {349, 466}, std::nullopt},
      {"progressive within its bound", progressive, {4000, 4000}, {349, 466}, QSize(349, 349)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray bytes = claimingSize(c.bytes, c.claimed);
    EXPECT_EQ(isProgressiveJpeg(bytes), c.bytes == progressive);
    if (c.shown)
      EXPECT_EQ(decodePhoto(bytes, c.target).size(), *c.shown);
    else
      EXPECT_THROW(decodePhoto(bytes, c.target), Exception);
  }
}

TEST(PhotoDecodeTest, OnlyAJpegWithAProgressiveFrameIsProgressive) {
  EXPECT_TRUE(isProgressiveJpeg(progressiveJpeg(quarters())));
  EXPECT_FALSE(isProgressiveJpeg(encoded(quarters(), "JPEG")));
  EXPECT_FALSE(isProgressiveJpeg(encoded(quarters(), "PNG")));
  EXPECT_FALSE(isProgressiveJpeg(QByteArray("\xFF\xD8\xFF\xE0\x00\x01", 6))); // a length that is none
  EXPECT_FALSE(isProgressiveJpeg({}));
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
      {"JPEG cut off before its scan", jpeg.left(marker(jpeg, '\xDA'))},
      {"progressive JPEG with an impossible later scan", brokenLaterScan()},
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
