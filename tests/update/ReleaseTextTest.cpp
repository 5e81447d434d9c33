#include "update/ReleaseText.h"
#include "update/apiNetEncoding.h"

#include "QStringPrinter.h"
#include "core/Exception.h"
#include "support/Raised.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

TEST(URLDecode, DecodesFormText) {
  struct Case {
    QString in;
    QString out;
  } cases[] = {
      {u"Version+%25s+is+out"_s, u"Version %s is out"_s},
      {u"50%% off"_s, u"50% off"_s},
      {u"caf%C3%A9%0D%0Anext"_s, u"caf\u00e9\r\nnext"_s},
      {u"l&#39;aplicaci%c3%b3"_s, u"l'aplicaci\u00f3"_s},
      {u"d%26%2339%3Bun"_s, u"d'un"_s}, // the apostrophe entity may itself arrive encoded
      {u"plain \u00e9 text"_s, u"plain \u00e9 text"_s},
      {u""_s, u""_s},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TAPINetEncoding::URLDecode(c.in), c.out) << c.in.toStdString();
}

TEST(URLDecode, RefusesBrokenEscapes) {
  for (const QString &in : {u"cut %4"_s, u"cut %"_s, u"%zz"_s, u"%4g"_s, u"%C3"_s /* half a character */})
    EXPECT_FALSE(raised([&] { TAPINetEncoding::URLDecode(in); }).isEmpty()) << in.toStdString();
  EXPECT_EQ(raised([] { TAPINetEncoding::URLDecode(u"ab%zz"_s); }),
            u"Invalid URL encoding at position 2: \"%zz\""_s);
}

TEST(FilterLanguage, KeepsTheLanguageAndUntaggedLines) {
  const QStringList lines{u"[CAT]a"_s, u"[ESP]b"_s, u"c"_s, u"[ENG]d"_s};
  EXPECT_EQ(update::FilterLanguage(lines, u"ESP"_s), (QStringList{u"b"_s, u"c"_s}));
  EXPECT_EQ(update::FilterLanguage(lines, u"ENG"_s), (QStringList{u"c"_s, u"d"_s}));
  // The comparison is exact: a lower-case language matches no tag.
  EXPECT_EQ(update::FilterLanguage(lines, u"esp"_s), QStringList{u"c"_s});
  // Two tagged lines of another language in a row both go.
  EXPECT_EQ(update::FilterLanguage({u"[CAT]x"_s, u"[CAT]y"_s, u"z"_s}, u"ENG"_s), QStringList{u"z"_s});
}

TEST(FilterLanguage, LeavesLinesThatAreNotTagLines) {
  const QStringList lines{u"[ES]x"_s, u"[ESP"_s, u"x[ESP]y"_s, u""_s, u"[ENG]"_s};
  EXPECT_EQ(update::FilterLanguage(lines, u"ESP"_s),
            (QStringList{u"[ES]x"_s, u"[ESP"_s, u"x[ESP]y"_s, u""_s}));
  EXPECT_EQ(update::FilterLanguage(lines, u"ENG"_s),
            (QStringList{u"[ES]x"_s, u"[ESP"_s, u"x[ESP]y"_s, u""_s, u""_s}));
}

TEST(TextLines, SplitsAtEveryKindOfLineBreak) {
  EXPECT_EQ(update::TextLines(u"a\r\nb\nc\rd"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
  EXPECT_EQ(update::JoinLines({u"a"_s, u"b"_s}), u"a\nb"_s);
}

TEST(FormatText, FillsTheVersionThenTheTitle) {
  const QStringList args{u"V.1.2.3"_s, u"Vistrel - Biostar2"_s};
  EXPECT_EQ(
      update::FormatText(update::DefaultReleaseText(), args),
      u"Version V.1.2.3 is available for \"Vistrel - Biostar2\".\r\nDo you want to upgrade your license?"_s);
  EXPECT_EQ(update::FormatText(u"100%% %s"_s, args), u"100% V.1.2.3"_s);
  EXPECT_EQ(update::FormatText(u"no arguments"_s, args), u"no arguments"_s);
  EXPECT_EQ(update::FormatText(u"%%s"_s, args), u"%s"_s);
}

TEST(FormatText, RefusesWhatTheArgumentsCannotFill) {
  const QStringList args{u"V.1.2.3"_s, u"Vistrel - Biostar2"_s};
  EXPECT_EQ(raised([&] { update::FormatText(u"%s %s %s"_s, args); }),
            u"The text asks for more than 2 values at position 6"_s);
  EXPECT_EQ(raised([&] { update::FormatText(u"%d"_s, args); }),
            u"The text has an unsuitable format \"%d\" at position 0"_s);
  EXPECT_EQ(raised([&] { update::FormatText(u"50% off"_s, args); }),
            u"The text has an unsuitable format \"% \" at position 2"_s);
  EXPECT_EQ(raised([&] { update::FormatText(u"ends with %"_s, args); }),
            u"The text has an unsuitable format \"%\" at position 10"_s);
}

TEST(DownloadAddress, TakesTheFirstBracketedHttpsAddress) {
  struct Case {
    QString text;
    std::optional<QString> address;
  } cases[] = {
      {u"Get it at [https://example.com/get?v=2]. Or [https://other]"_s, u"https://example.com/get?v=2"_s},
      {u"[http://plain.example] then [https://secure.example]"_s, u"https://secure.example"_s},
      {u"no address here"_s, std::nullopt},
      {u"[http://plain.example]"_s, std::nullopt},
      {u"cut short [https://example.com/get"_s, std::nullopt}, // nothing to open without its bracket
      {u"[https://]"_s, u"https://"_s},
  };
  for (const Case &c : cases)
    EXPECT_EQ(update::DownloadAddress(c.text), c.address) << c.text.toStdString();
}

} // namespace
