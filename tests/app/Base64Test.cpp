// The photo's base64 reader: every length round-trips against Qt's encoder, and malformed text is
// refused rather than decoded to something else.
#include "app/viewercore/Base64.h"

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
  for (const QString &text : cases)
    EXPECT_FALSE(DecodeBase64(text).has_value()) << text.toStdString();
}
