#include "settings/Crypt.h"

#include "core/Exception.h"

#include <gtest/gtest.h>

#include <QSet>

#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"_s;
const QString kKey = u"Zq3Fw8LmT1xPb6Vn"_s;

QString latin1Range() {
  QString s;
  for (char16_t c = 0; c < 256; ++c)
    s += QChar(c);
  return s;
}

QString keyCharsOf(const QString &encoded, const QString &key) {
  QString out;
  for (QChar c : encoded)
    if (key.contains(c))
      out += c;
  return out;
}

// The lengths of the filler runs: the lead-in first, then the run after each key character.
std::vector<int> runsOf(const QString &encoded, const QString &key) {
  std::vector<int> runs{0};
  for (QChar c : encoded) {
    if (key.contains(c))
      runs.push_back(0);
    else
      ++runs.back();
  }
  return runs;
}

TEST(TCrypt, RoundTripsWithEveryValidKey) {
  const QString keys[] = {kKey, TCrypt::ProgramSecurityString(), kKey + u"y"_s, kAlphabet};
  const QString passwords[] = {u"a"_s, u"Passw0rd!"_s, u"ÀÉÎõüÿ ñ ç"_s, latin1Range(), QString(300, u'x')};
  for (const QString &key : keys) {
    for (const QString &password : passwords) {
      const QString encoded = TCrypt::EncodePWDEx(password, key, 0, 5);
      EXPECT_EQ(TCrypt::DecodePWDEx(encoded, key), password) << key.toStdString();
      for (QChar c : encoded)
        ASSERT_TRUE(kAlphabet.contains(c));
      EXPECT_EQ(keyCharsOf(encoded, key).size(), 2 * password.size());
      if (key.size() < kAlphabet.size()) { // a key of the whole alphabet leaves no filler
        EXPECT_GE(encoded.size(), 2 * password.size() + 1);
      }
      EXPECT_LE(encoded.size(), 10 * password.size() + 5);
    }
  }
}

TEST(TCrypt, ProgramKeyIsSixteenDistinctLettersAndDigits) {
  const QString key = TCrypt::ProgramSecurityString();
  ASSERT_EQ(key.size(), 16);
  for (QChar c : key) {
    EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128);
    EXPECT_EQ(key.count(c), 1);
  }
}

TEST(TCrypt, OnlyTheFillerDiffersBetweenEncodings) {
  const QString a = TCrypt::EncodePWDEx(u"secret"_s, kKey, 0, 5);
  const QString b = TCrypt::EncodePWDEx(u"secret"_s, kKey, 0, 5);
  EXPECT_NE(a, b);
  EXPECT_EQ(keyCharsOf(a, kKey), keyCharsOf(b, kKey));
}

TEST(TCrypt, KeyTurnsBackAfterEightCharacters) {
  const QString code = keyCharsOf(TCrypt::EncodePWDEx(QString(9, u'a'), kKey, 0, 5), kKey);
  ASSERT_EQ(code.size(), 18);
  QSet<QString> firstEight;
  for (int i = 0; i < 8; ++i)
    firstEight.insert(code.mid(2 * i, 2));
  EXPECT_EQ(firstEight.size(), 8);
  EXPECT_EQ(code.mid(0, 2), code.mid(16, 2));
}

TEST(TCrypt, FillerNeverComesFromTheKeyAndNeverRepeatsWithinARun) {
  for (int round = 0; round < 50; ++round) {
    const QString encoded = TCrypt::EncodePWDEx(u"pw"_s, kKey, 30, 40);
    QString run;
    const QString text = encoded + kKey[0];
    for (QChar c : text) {
      if (!kKey.contains(c)) {
        EXPECT_FALSE(run.contains(c));
        run += c;
        continue;
      }
      run.clear();
    }
  }
}

TEST(TCrypt, BoundsAreNormalised) {
  // (given bounds) -> lead-in within [lo+1, hi], every other run within [lo, hi-1], capped at the
  // 48 filler characters of a 16-character key.
  const struct {
    int minV, maxV, leadLo, leadHi, runLo, runHi;
  } cases[] = {
      {0, 5, 1, 5, 0, 4}, {5, 0, 1, 5, 0, 4},       {-3, 5, 1, 5, 0, 4},        {3, 3, 4, 4, 3, 3},
      {0, 0, 1, 1, 0, 0}, {60, 60, 48, 48, 48, 48}, {150, 200, 48, 48, 48, 48}, {-5, -3, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.minV << "," << c.maxV);
    std::vector<int> leads, others;
    for (int round = 0; round < 100; ++round) {
      const QString password = u"abcdefghij"_s;
      const QString encoded = TCrypt::EncodePWDEx(password, kKey, c.minV, c.maxV);
      ASSERT_EQ(TCrypt::DecodePWDEx(encoded, kKey), password);
      std::vector<int> runs = runsOf(encoded, kKey);
      leads.push_back(runs.front());
      others.insert(others.end(), runs.begin() + 1, runs.end());
    }
    // 100 lead-ins and 2,000 runs: every length of the range shows up.
    EXPECT_EQ(*std::min_element(leads.begin(), leads.end()), c.leadLo);
    EXPECT_EQ(*std::max_element(leads.begin(), leads.end()), c.leadHi);
    EXPECT_EQ(*std::min_element(others.begin(), others.end()), c.runLo);
    EXPECT_EQ(*std::max_element(others.begin(), others.end()), c.runHi);
  }
}

TEST(TCrypt, MaxAboveHundredActsAsHundred) {
  // Runs are min(r, 48) with r below 100: mean 36.24; below 200 it would be 42.12.
  std::vector<int> runs;
  for (int round = 0; round < 20; ++round) {
    std::vector<int> r = runsOf(TCrypt::EncodePWDEx(QString(50, u'z'), kKey, 0, 200), kKey);
    runs.insert(runs.end(), r.begin() + 1, r.end());
  }
  const double mean = std::accumulate(runs.begin(), runs.end(), 0.0) / static_cast<double>(runs.size());
  EXPECT_NEAR(mean, 36.24, 1.5);
}

TEST(TCrypt, InvalidKeysGiveEmptyTextAndFailureMark) {
  const QString keys[] = {
      kKey.left(15), u"Zq3Fw8LmT1xPb6VZ"_s, u"Zq3Fw8LmT1xPb6V-"_s, u"Zq3Fw8LmT1xPb6V\u00e9"_s, QString(),
  };
  for (const QString &key : keys) {
    EXPECT_EQ(TCrypt::EncodePWDEx(u"password"_s, key, 0, 5), QString()) << key.toStdString();
    EXPECT_EQ(TCrypt::DecodePWDEx(u"Zq3F"_s, key), u"\x01"_s) << key.toStdString();
    EXPECT_EQ(TCrypt::DecodePWDEx(QString(), key), TCrypt::FailureMark());
  }
}

TEST(TCrypt, OddKeyCharacterCountGivesTheFailureMark) {
  QString encoded = TCrypt::EncodePWDEx(u"password"_s, kKey, 0, 5);
  for (qsizetype i = 0; i < encoded.size(); ++i) {
    if (kKey.contains(encoded[i])) {
      encoded.remove(i, 1);
      break;
    }
  }
  EXPECT_EQ(TCrypt::DecodePWDEx(encoded, kKey), u"\x01"_s);
}

TEST(TCrypt, FillerRemovedOrAddedChangesNothing) {
  const QString password = u"Ünïcode & more"_s;
  const QString encoded = TCrypt::EncodePWDEx(password, kKey, 0, 5);
  EXPECT_EQ(TCrypt::DecodePWDEx(keyCharsOf(encoded, kKey), kKey), password);
  QString padded;
  for (QChar c : encoded)
    padded += c + u"hj- ?"_s; // filler and characters outside the alphabet alike
  EXPECT_EQ(TCrypt::DecodePWDEx(u"@@"_s + padded, kKey), password);
}

TEST(TCrypt, EmptyPasswordIsALeadInAlone) {
  for (int round = 0; round < 20; ++round) {
    const QString encoded = TCrypt::EncodePWDEx(QString(), kKey, 0, 5);
    EXPECT_GE(encoded.size(), 1);
    EXPECT_LE(encoded.size(), 5);
    EXPECT_EQ(keyCharsOf(encoded, kKey), QString());
    EXPECT_EQ(TCrypt::DecodePWDEx(encoded, kKey), QString());
  }
  EXPECT_EQ(TCrypt::DecodePWDEx(QString(), kKey), QString());
}

TEST(TCrypt, CodesTheKeyCannotSpellAreRefused) {
  // The reason names the first character that cannot be spelled, whole even outside the basic plane.
  const struct {
    QString password;
    QString named;
  } refused[] = {{u"abc\u0100"_s, u"\u0100"_s},
                 {u"pa\u20acss"_s, u"\u20ac"_s},
                 {u"\u0142\u00e9\u03a9"_s, u"\u0142"_s},
                 {u"x\U0001F600"_s, u"\U0001F600"_s},
                 {u"\u00ff\u0161"_s, u"\u0161"_s}};
  for (const auto &[password, named] : refused) {
    try {
      TCrypt::EncodePWDEx(password, kKey, 0, 5);
      ADD_FAILURE() << "accepted " << password.toStdString();
    } catch (const Exception &e) {
      EXPECT_EQ(e.message(),
                u"This password cannot be stored: it holds a character the stored encoding cannot spell ("_s +
                    named + u')');
    }
  }
  // A 17-character key spells up to 271.
  const QString longer = kKey + u"y"_s;
  EXPECT_EQ(TCrypt::DecodePWDEx(TCrypt::EncodePWDEx(u"\u010f"_s, longer, 0, 5), longer), u"\u010f"_s);
  EXPECT_THROW(TCrypt::EncodePWDEx(u"\u0110"_s, longer, 0, 5), Exception);
}

TEST(TCrypt, MakeRNDStringDrawsWithoutRepetition) {
  EXPECT_EQ(TCrypt::MakeRNDString(u"abc"_s, 0), QString());
  EXPECT_EQ(TCrypt::MakeRNDString(u"abc"_s, -4), QString());
  EXPECT_EQ(TCrypt::MakeRNDString(QString(), 3), QString());

  QSet<QChar> seen;
  for (int round = 0; round < 200; ++round) {
    const QString drawn = TCrypt::MakeRNDString(u"abcdef"_s, 4);
    ASSERT_EQ(drawn.size(), 4);
    for (QChar c : drawn) {
      EXPECT_TRUE(u"abcdef"_s.contains(c));
      EXPECT_EQ(drawn.count(c), 1);
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen.size(), 6);

  // More than the pool holds: the whole pool, once each.
  QString all = TCrypt::MakeRNDString(u"xyz"_s, 10);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, u"xyz"_s);
}

} // namespace
