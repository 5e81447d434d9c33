// The viewer's hint while no event type is accepted, and what a help link hands to the shell.
#include "app/viewercore/HelpLink.h"
#include "app/viewercore/PunchesHint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct HintCase {
  const char *name;
  QString acceptedCodes;
  bool hint;
};

class PunchesHint : public testing::TestWithParam<HintCase> {};

TEST_P(PunchesHint, ShowsOnlyWhileNothingIsAccepted) {
  const std::optional<QString> hint = noAcceptedTypesHint(GetParam().acceptedCodes);
  ASSERT_EQ(hint.has_value(), GetParam().hint);
  if (hint) {
    EXPECT_TRUE(hint->contains(u"vistrel-settings punches"_s)) << qPrintable(*hint);
    EXPECT_FALSE(hint->contains(u'\n'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PunchesHint,
    testing::Values(HintCase{"Absent", QString(), true}, HintCase{"Blank", u"  "_s, true},
                    HintCase{"Unquoted", u"4865,4867"_s, true}, HintCase{"EmptyQuotes", u"'',''"_s, true},
                    HintCase{"OneQuoteOnly", u"'4865"_s, true}, HintCase{"OneCode", u"'4865'"_s, false},
                    HintCase{"TwoCodes", u"'4865','4867'"_s, false},
                    HintCase{"CodeAfterEmptyQuotes", u"'''4865'"_s, false}),
    [](const testing::TestParamInfo<HintCase> &info) { return std::string(info.param.name); });

// Links are given relative to a temporary folder holding "help.pdf" and "manual/".
struct LinkCase {
  const char *name;
  QString link; // "%1" stands for the temporary folder
  bool local;   // opened as a local file; otherwise handed over as written
};

class HelpLink : public testing::TestWithParam<LinkCase> {};

TEST_P(HelpLink, OpensExistingPathsAsFilesAndAnythingElseAsWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile pdf(dir.filePath(u"help.pdf"_s));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir(u"manual"_s));

  const LinkCase &c = GetParam();
  const QString link = c.link.contains(u"%1"_s) ? c.link.arg(dir.path()) : c.link;
  const QUrl url = helpLinkUrl(link);
  if (c.local) {
    EXPECT_TRUE(url.isLocalFile()) << qPrintable(url.toString());
    EXPECT_EQ(QDir::cleanPath(url.toLocalFile()), QDir::cleanPath(link));
  } else {
    EXPECT_EQ(url, QUrl(link));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpLink,
    testing::Values(
        LinkCase{"ExistingFile", u"%1/help.pdf"_s, true}, LinkCase{"ExistingFolder", u"%1/manual"_s, true},
        LinkCase{"ExistingFileWithNativeSeparators", QDir::toNativeSeparators(u"%1/help.pdf"_s), true},
        LinkCase{"MissingFile", u"%1/missing.pdf"_s, false},
        LinkCase{"WebPage", u"https://help.example.com/vistrel?lang=ENG#start"_s, false},
        LinkCase{"FileUrl", u"file:///usr/share/doc/vistrel/help.pdf"_s, false},
        LinkCase{"MailLink", u"mailto:support@example.com"_s, false}, LinkCase{"Empty", QString(), false}),
    [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

TEST(HelpLink, AWindowsPathThatIsNotHereIsNotRewritten) {
  // On the desk where it exists it opens as a file (ExistingFile); elsewhere it goes as written.
  const QString link = u"C:\\Program Files\\Vistrel\\no-such-help.pdf"_s;
  EXPECT_EQ(helpLinkUrl(link), QUrl(link));
}

} // namespace
