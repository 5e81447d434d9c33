// The photo's base64 reader: every length round-trips against Qt's encoder, and malformed text is
// refused rather than decoded to something else; the window's Base64ToImage puts a photo in its view.
#include "app/viewercore/Base64.h"
#include "app/main/Main.h"
#include "app/viewer/PhotoView.h"
#include "support/Raised.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DecodeBase64, ReadsWhatTheStandardEncoderWritesWithAndWithoutPadding) {
  QRandomGenerator random(7);
  for (int length = 0; length < 70; ++length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (char &b : bytes)
      b = static_cast<char>(random.bounded(256));
    const QByteArray::Base64Options options[] = {QByteArray::Base64Encoding,
                                                 QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals};
    for (const QByteArray::Base64Options option : options) {
      const QString text = QString::fromLatin1(bytes.toBase64(option));
      const std::optional<QByteArray> decoded = DecodeBase64(text);
      ASSERT_TRUE(decoded.has_value()) << text.toStdString();
      EXPECT_EQ(*decoded, bytes) << text.toStdString();
      const std::optional<QByteArray> fromBytes = DecodeBase64(QByteArrayView(text.toLatin1()));
      ASSERT_TRUE(fromBytes.has_value()) << text.toStdString();
      EXPECT_EQ(*fromBytes, bytes) << text.toStdString();
    }
  }
}

TEST(DecodeBase64, RefusesMalformedText) {
  const QString cases[] = {
      u"QUJD*"_s,     // outside the alphabet
      u"QUJ D"_s,     // blank inside
      u"QUJDR"_s,     // one character left over
      u"QUI=Q"_s,     // padding before the end
      u"QUJDR==="_s,  // three padding characters
      u"QQ="_s,       // padded but not a whole group
      u"QUJ\u00e9"_s, // non-ASCII
      u"QUJ-"_s,      // the URL-safe alphabet is not the standard one
  };
  for (const QString &text : cases) {
    EXPECT_FALSE(DecodeBase64(text).has_value()) << text.toStdString();
    EXPECT_FALSE(DecodeBase64(QByteArrayView(text.toUtf8())).has_value()) << text.toStdString();
  }
}

TEST(Base64ToImage, PutsThePhotoInTheViewAndRefusesWhatIsNone) {
  QWidget page;
  TPhotoView view(&page); // hidden: the photo is decoded whole
  QImage photo(40, 30, QImage::Format_RGB32);
  photo.fill(QColor(10, 120, 200));
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(photo.save(&buffer, "PNG"));
  TFMain::Base64ToImage(QString::fromLatin1(png.toBase64()), &view);
  ASSERT_EQ(view.bitmap().size(), photo.size());
  EXPECT_EQ(view.bitmap().pixel(20, 15), photo.pixel(20, 15));

  // Errors leave as the generic error, message unchanged; the photo shown stays.
  const struct {
    const char *what;
    QString data;
    QString error;
  } cases[] = {
      {"not base64", u"QUJD*"_s, u"The photo is not valid base64 data"_s},
      {"no image", QString::fromLatin1(QByteArrayLiteral("plain text").toBase64()),
       u"The photo is not an image this program can read"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(raised([&] { TFMain::Base64ToImage(c.data, &view); }), c.error);
    EXPECT_EQ(view.bitmap().size(), photo.size());
  }
}
