#include "update/VersionNumber.h"

#include "QStringPrinter.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(VersionNumber, ReducesPrefixMajorMinorPatch) {
  struct Case {
    QString text;
    qint64 value;
  } cases[] = {
      {u"V.1.2.2"_s, 10202},   {u"V.1.2.3"_s, 10203},
      {u"V.1.1.9"_s, 10109},   {u"V.1.1.102"_s, 10202}, // a part of 100 or more overlaps the next one
      {u"Release.0.0.0"_s, 0}, {u"V.2147483647.0.0"_s, 21474836470000}, // no wrap-around
      {u"V.-1.0.5"_s, -9995},
  };
  for (const Case &c : cases)
    EXPECT_EQ(update::VersionNumber(c.text), c.value) << c.text.toStdString();
}

TEST(VersionNumber, NamesThePartThatIsNotANumber) {
  struct Case {
    QString text;
    QString message;
  } cases[] = {
      {u"1.2.3"_s, u"'' is not a valid integer value"_s}, // one number too few: the minor is empty
      {u""_s, u"'' is not a valid integer value"_s},
      {u"V.1.x.2"_s, u"'x' is not a valid integer value"_s},
      {u"V.1.2."_s, u"'' is not a valid integer value"_s},
      {u"V.1.2.3.4"_s, u"'3.4' is not a valid integer value"_s},
      {u"V.1.2. 3"_s, u"' 3' is not a valid integer value"_s},
      {u"V.1.2.0x10"_s, u"'0x10' is not a valid integer value"_s},
      {u"V.2147483648.0.0"_s, u"'2147483648' is not a valid integer value"_s},
  };
  for (const Case &c : cases) {
    try {
      update::VersionNumber(c.text);
      ADD_FAILURE() << "no error for " << c.text.toStdString();
    } catch (const Exception &e) {
      EXPECT_EQ(e.message(), c.message) << c.text.toStdString();
    }
  }
}

} // namespace
